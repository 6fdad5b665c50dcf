#pragma once

namespace platform::CopiedAddresses {

// What a web view of the program puts on the clipboard (the text and markup of
// a selection copied, a link's address copied from its menu) names a local
// page's files by their own file addresses: the engine writes the addresses it
// shows them at, of the suite's own scheme, which nothing outside the program
// can open. Watches the program's clipboard from the first call on; calling it
// again is harmless. Needs the application object.
void watch();

} // namespace platform::CopiedAddresses
