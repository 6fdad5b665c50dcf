#pragma once

#include <QString>

#include <span>

namespace shell {

// The search bar's engine table: ten categories of outside search services and
// the rule that turns a query into a search address.
namespace SearchEngines {

// How a row joins its pieces with the query.
enum class Form {
    Prefix,   // prefix, query
    Suffix,   // prefix, query, suffix
    Fixed,    // prefix alone: the query is not used
    Twice,    // prefix, query, middle, query, suffix
};

struct Engine {
    int category;     // 1 to 10
    const char* label; // the picker item's text
    Form form;
    const char* prefix;
    const char* middle;
    const char* suffix;
};

struct Category {
    int number;             // 1 to 10
    const char* tooltip;    // the category button's tooltip
    const char* pickerText; // the picker's text before a choice
};

inline constexpr int kCategoryCount = 10;

// The ten categories in button order.
[[nodiscard]] std::span<const Category> categories();

// Every row, grouped by category in engine order.
[[nodiscard]] std::span<const Engine> engines();

// The rows of one category (empty for a number outside 1 to 10).
[[nodiscard]] std::span<const Engine> enginesOf(int category);

// The query as it goes into an address: percent-encoded, so that "&", "#", "%",
// "+", "/" and blanks reach the service as part of the query.
[[nodiscard]] QString encodeQuery(const QString& query);

// The search address for the category and engine texts (the selection Tags, exact
// decimal text) and the query; empty text when no row matches. In category 5 any
// engine text other than 1 to 13 selects engine 14.
[[nodiscard]] QString BuildSearchUrl(const QString& categoryText, const QString& engineText, const QString& query);

} // namespace SearchEngines
} // namespace shell
