/*
 * Builds the JSON Schema of a case file from the engine's catalogues, so that block names, slots,
 * record keys and routine names follow what the engine lists. The top level is assembled last,
 * from the settings, the block and routine parts, and the shared definitions the others point to.
 * For a block, the traits of its shape choose the accepted form, and its description is put
 * together from the shape, the slot, the routines using it and its starting value.
 */
#include "run/case_schema.h"

#include <string>

#include "engine/block_forms.h"
#include "engine/blocks.h"
#include "engine/case_model.h"
#include "engine/catalogue.h"
#include "engine/engine.h"
#include "run/number_text.h"

namespace tobrix::run {

namespace {

using engine::BlockInfo;
using ojson = nlohmann::ordered_json;

// The name is not checked here: it must be a key that defs() returns, or the reference leads
// nowhere. The doubled braces make an object, because nlohmann reads a list of string-led pairs as
// one.
ojson ref(const std::string& name) {
    return {{"$ref", "#/$defs/" + name}};
}

// `choices` has to be a JSON array of schemas. A braced list of schema objects becomes one, as its
// members are not string-led pairs.
ojson any_of(ojson choices) {
    return {{"anyOf", std::move(choices)}};
}

ojson array_of(ojson items) {
    return {{"type", "array"}, {"items", std::move(items)}};
}

std::string name_of(std::string_view routine) {
    return std::string(engine::short_name(routine));
}

// What a reader calls the shape, as the case-format documents do.
std::string shape_noun(const BlockInfo& b) {
    const engine::ShapeTraits& t = engine::traits(b.shape);
    const std::string sets = t.data_sets ? ", with data sets" : ", no data sets";
    const std::string record = std::to_string(t.words) + " " + std::string(t.noun);
    // There is no default case, so a compiler with switch warnings on can point here when a kind
    // of key is added.
    switch (t.keyed) {
    case engine::Keyed::Component:
        return (t.words == 1 ? "per component" : "record of " + record + " per component") + sets;
    case engine::Keyed::Pair:
        return t.words == 1 ? "pairs of components" : "pairs of components, " + record;
    case engine::Keyed::PackedPair:
        return "packed electrolyte pairs";
    case engine::Keyed::Triple:
        return "triples";
    }
    return "";
}

std::string not_given(const BlockInfo& b) {
    switch (b.start) {
    case engine::Start::Marker:
        return "missing";
    case engine::Start::Zero:
        return "0";
    case engine::Start::Value:
        return number_text(b.value);
    case engine::Start::MarkerAtCoef0:
        return "coefficient 1 missing, others 0";
    case engine::Start::Nrtl3:
        // The view is used without a null test, so a block with this start must have a paired
        // view.
        return std::string(engine::paired_view(b)->name) + " " + number_text(b.value) +
               ", other fields 0";
    }
    return "";
}

std::string used_by(std::int64_t slot) {
    std::string list;
    // Follows catalogue order; the list stays empty when no routine uses the slot.
    for (const engine::RoutineInfo& r : engine::routine_catalogue())
        if (engine::uses_block(r, slot)) list += (list.empty() ? "" : ", ") + name_of(r.name);
    return list;
}

std::string description(const BlockInfo& b) {
    return shape_noun(b) + "; slot " + std::to_string(b.slot) + "; read by " + used_by(b.slot) +
           "; not given: " + not_given(b);
}

// The value of one element: a value, or a record of several words as an array of all of them or
// an object naming some.
ojson content(const BlockInfo& b) {
    // For a record of 3 words, the array form takes exactly 3 values, while the object form takes
    // only the keys record_key gives for words 0 to 2.
    const std::int64_t k = engine::traits(b.shape).words;
    if (k == 1) return ref("value");
    ojson keys = ojson::array();
    for (std::int64_t w = 0; w < k; ++w) keys.push_back(engine::record_key(b, w));
    ojson all = array_of(ref("value"));
    all["minItems"] = k;
    all["maxItems"] = k;
    // No key is required, so an object may name one word, several or none.
    ojson some = {{"type", "object"},
                  {"propertyNames", {{"enum", keys}}},
                  {"additionalProperties", ref("value")}};
    return any_of({all, some});
}

// {"ID": content}, and with data sets also one such object per data set.
ojson per_component_form(const BlockInfo& b) {
    // As no properties are listed, additionalProperties applies to each member, and propertyNames
    // holds its key to the ID pattern.
    ojson one = {{"type", "object"},
                 {"propertyNames", ref("component_id")},
                 {"additionalProperties", content(b)}};
    if (!engine::traits(b.shape).data_sets) return one;
    return any_of({one, array_of(one)});
}

// Entries {"pair": [a, b], "value": v} or {"triple": [x, y, z], ...}.
ojson entries_form(const std::string& selector, const ojson& side, std::int64_t arity,
                   const ojson& element) {
    // prefixItems matches by position, so the side schema is repeated: arity 3 gives three copies.
    // It would accept a shorter array by itself; minItems refuses that, and "items": false refuses
    // a longer one.
    ojson sides = ojson::array();
    for (std::int64_t k = 0; k < arity; ++k) sides.push_back(side);
    // The oneOf demands exactly one of "value" and "values": an entry with both fails, as does one
    // with neither. "source" stays optional, and it has to be listed because additionalProperties
    // is false.
    ojson entry = {
        {"type", "object"},
        {"required", {selector}},
        {"properties",
         {{selector,
           {{"type", "array"}, {"prefixItems", sides}, {"items", false}, {"minItems", arity}}},
          {"value", element},
          {"values", array_of(element)},
          {"source", {{"type", "string"}, {"description", "where the values came from"}}}}},
        {"additionalProperties", false},
        {"oneOf", {{{"required", {"value"}}}, {{"required", {"values"}}}}}};
    return array_of(entry);
}

// One N x N matrix per data set; a case of one data set may give its matrix alone (the reader
// tells the two apart by the data sets, which a schema cannot).
ojson matrices_form(const ojson& element) {
    // Three levels are data set, row and column; two are a matrix alone. Lengths are left open,
    // because N depends on the number of components in the case.
    return any_of({array_of(array_of(array_of(element))), array_of(array_of(element))});
}

// Entries of the block's key, with `element` as their value; where an element is a single value
// of a pair, also one N x N matrix per data set.
ojson entries_or_matrices(const BlockInfo& b, const ojson& element, bool single) {
    const engine::ShapeTraits& t = engine::traits(b.shape);
    const bool triple = t.keyed == engine::Keyed::Triple;
    // Only packed pairs may have an electrolyte, [cation, anion], as a side; the others take
    // single components.
    const ojson side = ref(t.keyed == engine::Keyed::PackedPair ? "packed_side" : "component_side");
    ojson entries = entries_form(std::string(t.entry_key), side, triple ? 3 : 2, element);
    // The caller passes `single` instead of leaving it to the word count, because a view takes one
    // field of a record: its element is one value even where the block has several words.
    if (t.keyed != engine::Keyed::Pair || !single) return entries;
    return any_of({entries, matrices_form(element)});
}

ojson named_form(const BlockInfo& b) {
    const engine::ShapeTraits& t = engine::traits(b.shape);
    if (t.keyed == engine::Keyed::Component) return per_component_form(b);
    return entries_or_matrices(b, content(b), t.words == 1);
}

ojson defs() {
    // The range from ! to ~ is printable ASCII without the blank, so an empty ID, one with a blank
    // and one past the maximum length all fail.
    ojson id = {{"type", "string"},
                {"pattern", "^[!-~]{1," + std::to_string(engine::kMaxIdLength) + "}$"},
                {"description", "a component ID: 1 to " + std::to_string(engine::kMaxIdLength) +
                                    " printable characters, no blanks"}};
    // A side may also be a list holding one ID; "items": false keeps a second one out.
    ojson one_id = {{"type", "array"},
                    {"prefixItems", {ref("component_id")}},
                    {"items", false},
                    {"minItems", 1}};
    ojson electrolyte = {{"type", "array"},
                         {"prefixItems", {ref("component_id"), ref("component_id")}},
                         {"items", false},
                         {"minItems", 2},
                         {"description", "an electrolyte: [cation, anion]"}};
    // JSON has no literals for NaN and the infinities, hence the strings beside number and null.
    // The two side definitions differ in the electrolyte alone.
    return {
        {"value",
         {{"description", "a number, null or \"missing\" (the marker), \"default\" (the value "
                          "when not given), \"nan\", \"inf\" or \"-inf\""},
          {"anyOf",
           {{{"type", "number"}},
            {{"type", "null"}},
            {{"enum", {"missing", "default", "nan", "inf", "-inf"}}}}}}},
        {"component_id", id},
        {"component_side", any_of({ref("component_id"), one_id})},
        {"packed_side", any_of({ref("component_id"), one_id, electrolyte})},
    };
}

ojson blocks() {
    ojson named = ojson::object();
    // Flat forms are collected apart and merged after the views. The ordered JSON type keeps
    // insertion order, so the names come first in the schema and the slot numbers after them.
    ojson flat = ojson::object();
    for (const BlockInfo& b : engine::block_catalogue()) {
        ojson form = named_form(b);
        // Has to be set before the form is moved into `named` on the next line.
        form["description"] = description(b);
        named[b.name] = std::move(form);
        ojson words = array_of(ref("value"));
        words["description"] = std::string(b.name) + " in its flat form: every word in store order";
        flat[std::to_string(b.slot)] = std::move(words);
    }
    for (const engine::BlockView& v : engine::block_views()) {
        // Dereferenced without a test, so each view must name a slot that the block catalogue
        // holds.
        const BlockInfo& b = *engine::find_block(v.slot);
        // One field is a plain value, so a view of a pair block also takes matrices, even where
        // the whole record can only be given as entries.
        ojson field = entries_or_matrices(b, ref("value"), true);
        field["description"] = std::string(v.name) + ", field " + std::to_string(v.field) + " of " +
                               b.name + " alone; " + description(b);
        named[std::string(v.name)] = std::move(field);
    }
    for (auto& [key, form] : flat.items()) named[key] = form;
    // The properties refuse unknown names and slots, but "one form per block" is stated in the
    // description only.
    return {{"type", "object"},
            {"description", "parameter blocks, by name in a named form or by slot number as a "
                            "flat array; one form per block"},
            {"properties", named},
            {"additionalProperties", false}};
}

ojson routines() {
    ojson names = ojson::array();
    std::string what;
    for (const engine::RoutineInfo& r : engine::routine_catalogue()) {
        // Both spellings go into the enum, so a case may use either.
        names.push_back(name_of(r.name));
        names.push_back(r.name);
        // Each part begins with its separator because the whole text is appended to a fixed
        // sentence below.
        what += "; " + name_of(r.name) + ": " + std::string(r.what);
    }
    return {{"type", "array"},
            {"minItems", 1},
            {"items", {{"enum", names}}},
            {"description",
             "the routines to run, in order, with or without the TOBRIX_ prefix" + what}};
}

} // namespace

ojson case_schema() {
    const std::string messages = std::to_string(engine::kMessageNumbers);
    ojson component = {{"type", "object"},
                       {"required", {"id", "charge"}},
                       {"properties",
                        {{"id", ref("component_id")},
                         {"charge",
                          {{"type", "number"},
                           {"description", "0 a molecule, below 0 an anion, "
                                           "else a cation"}}}}},
                       {"additionalProperties", false}};
    // The top level refuses unlisted keys, so a new setting needs an entry here before a case can
    // use it; even "$schema" has one. Defaults are given in the descriptions only, as text for the
    // reader.
    ojson properties = {
        {"$schema", {{"type", "string"}, {"description", "the schema this case follows"}}},
        {"title", {{"type", "string"}, {"description", "heads the report"}}},
        {"description", {{"type", "string"}}},
        {"components", array_of(component)},
        {"data_sets",
         {{"type", "integer"},
          {"minimum", 0},
          {"maximum", engine::kMaxDataSets},
          {"description", "the number of data sets (default 1)"}}},
        {"marker",
         {{"type", "number"}, {"description", "the missing-value marker (default 1e35)"}}},
        {"tolerance", {{"type", "number"}, {"description", "the tolerance (default 1e-6)"}}},
        {"mode", {{"type", "integer"}, {"description", "the mode word (default 0)"}}},
        {"switches",
         {{"type", "object"},
          {"propertyNames", {{"pattern", "^[0-9]+$"}}},
          {"additionalProperties", {{"type", "integer"}}},
          {"description", "debug-switch words (0 to " + std::to_string(engine::kMaxSwitchWord) +
                              ") and their values"}}},
        {"designated", ref("component_id")},
        {"delimiter",
         {{"type", "string"},
          {"minLength", 1},
          {"maxLength", 1},
          {"description", "the warnings' delimiter character (default \")"}}},
        {"gate", any_of({{{"enum", {"yes", "no"}}},
                         array_of({{"type", "integer"},
                                   {"minimum", 1},
                                   {"maximum", engine::kMessageNumbers}})})},
        {"blocks", blocks()},
        {"routines", routines()},
    };
    // any_of returns just the choices, so the description is added beside them afterwards. This
    // must happen before `top` is built, which takes a copy of `properties`.
    properties["gate"]["description"] =
        "\"yes\", \"no\", or the message numbers (1 to " + messages + ") answered yes";
    // Only the components and the routines are required. "$defs" has to stand at this level,
    // because each reference starts from the root of the schema. The tool version is part of the
    // description, so the schema text changes with it.
    ojson top = {{"$schema", "https://json-schema.org/draft/2020-12/schema"},
                 {"title", "tobrix case file"},
                 {"description", "A case of tobrix-run " + std::string(engine::tool_version()) +
                                     ": components, settings, parameter blocks and the "
                                     "routines to run"},
                 {"type", "object"},
                 {"required", {"components", "routines"}},
                 {"properties", properties},
                 {"additionalProperties", false},
                 {"$defs", defs()}};
    return top;
}

} // namespace tobrix::run
