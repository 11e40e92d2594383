/*
 * Asks the host's gate first, and only if it passes gathers the items, renders the site's template
 * into the message lines and prints them.
 */
#include "enrtl/warning.h"

namespace tobrix::enrtl {

namespace {
constexpr std::int64_t kPrintedLines = kWarningLines;
} // namespace

void issue_warning(const Site& site, const Subjects& who, std::int64_t set, double value) noexcept {
    if (!host::gate(site.ident, &site.cls, &site.number)) return;
    WarningItems items{};
    // The count must not exceed 4; unused entries stay value-initialized.
    for (int n = 0; n < who.count; ++n) items.ids[n] = host::component_id(who.component[n]);
    items.delimiter = host::delimiter();
    items.set = set;
    items.value = value;
    render_template(site.layout, items, host::message_line(1));
    host::print_message(&kPrintedLines);
}

} // namespace tobrix::enrtl
