/*
 * Turns a format name into its renderer through one factory per name, and shortens the error text
 * of cases that could not be checked.
 */
#include "run/check/check_format.h"

namespace tobrix::check {

const std::vector<std::string>& format_names() {
    static const std::vector<std::string> names = {"text",   "json",   "junit", "csv",
                                                   "github", "gitlab", "sarif"};
    return names;
}

// Names match exactly, case included; one listed in format_names() without a branch here would
// yield nullptr.
std::unique_ptr<CheckFormat> make_format(const std::string& name, const FormatOptions& options) {
    if (name == "text") return make_text_format(options);
    if (name == "github") return make_github_format(options);
    if (name == "gitlab") return make_gitlab_format(options);
    if (name == "sarif") return make_sarif_format(options);
    if (name == "json") return make_json_format(options);
    if (name == "junit") return make_junit_format(options);
    if (name == "csv") return make_csv_format(options);
    return nullptr;
}

std::string error_detail(const CaseReport& r) {
    // "PATH: WHAT", or "PATH:LINE:COLUMN: WHAT" for a fault at a place in the file.
    const std::string prefix = r.path + ":";
    if (r.error.rfind(prefix, 0) != 0) return r.error;
    // The comparison adds 1 when a space follows the colon: for path "a.db", "a.db: bad" is cut at
    // 6 to "bad", while "a.db:3:7: bad" is cut at 5 and keeps "3:7: bad".
    const std::size_t from = prefix.size() + (r.error.compare(prefix.size(), 1, " ") == 0);
    return r.error.substr(from);
}

} // namespace tobrix::check
