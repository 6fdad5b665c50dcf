#pragma once

class QWebEnginePage;

namespace platform::RendererEnds {

// When the process that draws a page ends before its time (it crashed, was
// killed, or ran out of memory on a page that asks for more than there is),
// the view showing the page says so over the page's place, and offers Reload;
// the next load takes the notice away. Without it the view stays blank, with
// no reason. Call once for each page.
void guard(QWebEnginePage& page);

} // namespace platform::RendererEnds
