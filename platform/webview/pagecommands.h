#pragma once

#include "platform/core/filewriter.h"

#include <QString>

#include <functional>
#include <memory>

class QPrinter;
class QWebEnginePage;
class QWebEngineView;
class QWidget;

// The commands every browser window of the suite runs on the page it shows:
// text size, printing through the toolkit's print dialogs, saving the page
// whole, its properties box and finding a text in it.
namespace platform::WebPageCommands {

// The zoom factor of a text-size level, 0 smallest to 4 largest; 0 for any
// other level.
[[nodiscard]] double textSizeFactor(int level);
// Sets the view's zoom to a text-size level; false for a level out of range.
bool setTextSize(QWebEngineView& view, int level);

// The print preview of the view's page on `printer`, modal over `parent`. Its Print to a
// PDF file makes the file as printPage does; one that failed is said in a message.
void printPreview(QWebEngineView& view, QPrinter& printer, QWidget* parent);
// What a print preview's paint request on `target` does, returning when it is done: the
// preview's pages are drawn by the engine; a print to a PDF file (the preview's Print,
// to a file) is made as printPage makes it, never by the printer writing the file by
// name. Why not, when the page could not be printed or the file not written.
[[nodiscard]] WriteResult paintPreviewRequest(QWebEngineView& view, QPrinter* target);
// Prints the view's page on `printer` and calls `finished` with the outcome (after
// this returns). A printer that makes a PDF file gets it from the engine (its text
// stays text), written by the suite's writer whole or not at all; false then when
// the engine gave no PDF or the file could not be written.
void printPage(QWebEngineView& view, QPrinter* printer, std::function<void(bool ok)> finished);
// The print dialog on `printer`; when it is accepted, prints the page and calls
// `finished` with the outcome. Returns false when the dialog was cancelled.
bool print(QWebEngineView& view, const std::shared_ptr<QPrinter>& printer, QWidget* parent,
           std::function<void(bool ok)> finished);
// The page setup dialog on `printer`.
void pageSetup(QPrinter& printer, QWidget* parent);

// The forms Save As writes a page in: the page with its pictures and other parts in a
// folder beside it, the page's markup alone, or the text the page shows.
enum class PageForm { Complete, HtmlOnly, Text };
// The dialog's list of forms, in the order of PageForm.
[[nodiscard]] const QStringList& pageFormFilters();
// The form a chosen name is written in: a name ending in ".txt" (in any case) is the
// page's text whatever form the list showed, as the user asked for a text file by
// name; otherwise the form of the list's entry `filter` (the complete page for one
// not of the list).
[[nodiscard]] PageForm pageFormFor(const QString& path, const QString& filter);

// The name a page is saved under in `form` when `path` is chosen: a name with no
// extension gets the form's (".htm", or ".txt" for the text), as the dialog's list of
// forms shows it. The web engine would give a page of no extension one of its own, and
// the parts' folder it names after the page would not be the one beside it. Every save
// of a page below takes this name, and asks before it replaces a file under it that the
// dialog did not ask about.
[[nodiscard]] QString savedName(const QString& path, PageForm form);

// Asks for a file (suggesting `suggestedName`, made one file name as OutsideName::fileName
// makes it, with ".htm") and a form, and saves the page there in it (savePageInto,
// saveMarkupInto or saveTextInto). The path saved to (savedName), or empty when the dialog
// was cancelled or nothing was saved.
QString saveAs(QWebEnginePage& page, QWidget* parent, const QString& suggestedName);

// Saves the page's markup alone into `path`, as the engine serialises it, with no
// folder of parts; as savePageInto otherwise.
bool saveMarkupInto(QWebEnginePage& page, QWidget* parent, const QString& path);
// Saves the text the page shows into `path` (UTF-8), by the suite's writer, whole or
// not at all; a failure is said in a message naming the file. A pipe, device, folder
// or socket under the name is refused at once with a message; false then.
bool saveTextInto(QWebEnginePage& page, QWidget* parent, const QString& path);

// Saves the page whole into `path`, with its pictures beside it. The engine writes
// into a folder of the writer's beside the name; once it says it finished whole, the
// page replaces what is there as every save of the user's file does (a link followed,
// the earlier file's rights kept); a save the engine did not finish, or that cannot
// replace the file, leaves it as it was and is said in a message naming it. A pipe,
// device, folder or socket under the name (or behind a link of that name) is refused
// at once, with a message naming it; false then. A folder of the parts' name beside the
// page that the suite did not make there (or that changed since) is the user's: the
// user is asked before the parts go into it, and No saves nothing.
bool savePageInto(QWebEnginePage& page, QWidget* parent, const QString& path);

// The properties box of the page: its title and its address.
void showProperties(QWidget* parent, const QString& title, const QString& address);

// Asks for a text (the box captioned `caption`) and finds it in the page.
void find(QWebEnginePage& page, QWidget* parent, const QString& caption);

} // namespace platform::WebPageCommands
