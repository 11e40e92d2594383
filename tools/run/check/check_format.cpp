#include "run/check/check_format.h"

namespace tobrix::check {

std::unique_ptr<CheckFormat> make_format(const std::string& name, const FormatOptions& options) {
    if (name == "text") return make_text_format(options);
    if (name == "json") return make_json_format(options);
    if (name == "junit") return make_junit_format(options);
    if (name == "csv") return make_csv_format(options);
    return nullptr;
}

std::string error_detail(const CaseReport& r) {
    const std::string prefix = r.path + ": ";
    return r.error.rfind(prefix, 0) == 0 ? r.error.substr(prefix.size()) : r.error;
}

} // namespace tobrix::check
