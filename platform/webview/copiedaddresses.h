#pragma once

namespace platform::CopiedAddresses {

// What a web view of the program hands out (the text and markup of a selection
// copied, a link's address copied from its menu, a link or picture dragged out
// of the view) names a local page's files by their own file addresses: the
// engine writes the addresses it shows them at, of the suite's own scheme,
// which nothing outside the program can open, and hands a dragged picture over
// as a temporary copy of its bytes. Watches the program's clipboard and its web
// views' drags from the first call on; calling it again is harmless. Needs the
// application object.
void watch();

} // namespace platform::CopiedAddresses
