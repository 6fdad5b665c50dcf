/*
 * Maps three button slots of the magnifier to icon names and command texts, exported as one Table.
 */
#include "platform/pictures/tables.h"

namespace pictures::tables {
namespace {
constexpr Slot rows[] = {
    {"Grid", "view-grid", "Show the pixel grid"},
    {"OnTop", "window-pin", "Keep the window on top"},
    {"Copy", "edit-copy", "Copy the magnified picture"},
};
} // namespace
const Table magnifier{rows};
} // namespace pictures::tables
