// Generated sequences of what a user does in Stylumen's window over real sheets:
// clicking classes, moving in the class list with the keyboard (arrows, Home, End, the
// page keys, a letter that finds a class), changing fields in every way the toolkit offers (typing,
// Paste and Delete from the field's menu, dropping text, Undo, select-all and
// type), removing and adding classes, saving now and then. After every save a CSS
// parser of its own (tinycss2, through cssapplied.py) reads the file: each edited
// value is the one its rule applies, everything else is as the sheet had it; each
// rule whose fields are as they were keeps its text byte for byte; and the file is the
// sheet's text, character for character, outside the rules edited, removed and added.

#include "stylesheet/frmstylumenor.h"

#include "platform/core/charsets.h"
#include "platform/core/textfile.h"

#include "tests/support/charsetanswers.h"
#include "tests/support/property.h"
#include "tests/support/testenv.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <iterator>
#include <memory>
#include <ostream>
#include <vector>

namespace {

using platform::MsgAnswer;

// Fields a rule of a real sheet most often declares or covers with a shorthand.
const char* const busyFields[] = {"padding-top", "padding", "margin-bottom", "margin", "border-top-color",
                                  "border",      "color",   "font-size",     "background-color", "background",
                                  "display",     "width",   "top",           "font-weight", "border-left",
                                  "height"};
const char* const values[] = {"3em",  "20px", "0",      "#336699", "bold",   "auto",
                              "1px solid red", "calc(1px + 2em)", "var(--gap, 4px)", "inherit", "none", "12pt"};
const char* const ways[] = {"typed", "select-all and typed", "pasted from the menu", "dropped",
                            "deleted from the menu", "undone from the menu"};
enum Way { Type, SelectAllType, Paste, Drop, Delete, Undo, WayCount };
enum Kind { Click, Edit, Remove, Add, Save, Move };
// The keys a Move step presses in the class list.
enum MoveKey { Up, Down, Home, End, PageUp, PageDown, CtrlDown, CtrlUp, Find, MoveKeyCount };
const char* const moveKeys[] = {"Up", "Down", "Home", "End", "Page Up", "Page Down", "Ctrl+Down", "Ctrl+Up",
                                "the first letter of class line "};

struct Step {
    Kind kind = Click;
    int target = 0; // a class: its line, modulo the list's length
    // Below 100: a busy field; below 200 a field of the table; else a field
    // whose name begins a property the shown rule declares or a field it fills
    // ("overflow" for "overflow-x", "border" for "border-top-color"): a shorthand
    // of it, as its name tells (the busy field when there is none).
    int field = 0;
    int way = 0;
    int value = 0;

    [[nodiscard]] QString property() const
    {
        return field < 100 || field >= 200 ? QLatin1String(busyFields[field % std::size(busyFields)])
                                           : StyleSheetModel::propertyNames()[field % StyleSheetModel::PropertyCount];
    }
    // The field the step changes when the shown rule declares `declared` and the
    // fields show `shown`.
    [[nodiscard]] QString property(const QStringList& declared, const QMap<QString, QString>& shown) const
    {
        if (field < 200)
            return property();
        QStringList parts = declared;
        for (auto it = shown.cbegin(); it != shown.cend(); ++it)
            if (!it.value().isEmpty())
                parts.append(it.key());
        QStringList found;
        for (const QString& name : StyleSheetModel::propertyNames())
            for (const QString& part : parts)
                if (part.startsWith(name + u'-')) {
                    found.append(name);
                    break;
                }
        return found.isEmpty() ? property() : found[field % found.size()];
    }
};

void showValue(const Step& s, std::ostream& os)
{
    switch (s.kind) {
    case Click: os << "click class line " << s.target; break;
    case Edit:
        if (s.field >= 200)
            os << "a shorthand (" << s.field % 200 << ") of the rule's properties, else ";
        os << s.property().toStdString() << " " << ways[s.way];
        if (s.way != Delete && s.way != Undo)
            os << " \"" << values[s.value] << "\"";
        break;
    case Remove: os << "keys to class line " << s.target << ", Delete, Yes"; break;
    case Add: os << "Classes > Add"; break;
    case Save: os << "File > Save"; break;
    case Move:
        os << "in the class list, " << moveKeys[s.way % MoveKeyCount];
        if (s.way % MoveKeyCount == Find)
            os << s.target;
        break;
    }
}

rc::Gen<Step> stepGen()
{
    return rc::gen::map(
        rc::gen::tuple(rc::gen::inRange(0, 100), rc::gen::inRange(0, 400), rc::gen::inRange(0, 260),
                       rc::gen::inRange(0, int(WayCount)), rc::gen::inRange(0, int(std::size(values)))),
        [](const std::tuple<int, int, int, int, int>& t) {
            Step s;
            const int k = std::get<0>(t);
            s.kind = k < 20 ? Click : k < 30 ? Move : k < 70 ? Edit : k < 80 ? Remove : k < 88 ? Add : Save;
            s.target = std::get<1>(t);
            s.field = std::get<2>(t);
            s.way = std::get<3>(t);
            s.value = std::get<4>(t);
            return s;
        });
}

// One user's session in a fresh window over a copy of `sheet`.
class Session {
public:
    // `charset`: the one the sheet is in when it declares none; the first save of an
    // edit asks which it is, and the answer is that one.
    explicit Session(const QString& sheet, const QByteArray& charset = QByteArray())
        : original_(sheet), charset_(charset)
    {
        if (!charset.isEmpty())
            answers_ = std::make_unique<testenv::CharsetAnswers>(QList<std::optional<QByteArray>>{charset});
        RC_ASSERT(dir_.isValid());
        path_ = dir_.filePath(QFileInfo(sheet).fileName());
        RC_ASSERT(QFile::copy(sheet, path_));
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
        window_ = std::make_unique<frmStylumenor>(dir_.path());
        window_->openDialog = [this](QWidget*) { return path_; };
        window_->show();
        RC_ASSERT(QTest::qWaitForWindowExposed(window_.get()));
        trigger("mnuOpen");
        for (int i = 0; i < list()->count(); ++i) {
            order_.append(QString::number(i));
            names_.append(list()->item(i)->text());
            read_.insert(order_.last(), bodyOf(i));
        }
        RC_ASSERT(!order_.isEmpty());
        visit(order_.first());
    }
    ~Session()
    {
        window_->model().ruleChanged = window_->model().fileChanged = false;
    }

    void run(const Step& s)
    {
        const int count = list()->count();
        switch (s.kind) {
        case Click:
            if (count > 0)
                click(s.target % count);
            break;
        case Edit: edit(s); break;
        case Remove:
            if (count > 0)
                remove(s.target % count);
            break;
        case Add: add(); break;
        case Save: save(); break;
        case Move:
            if (count > 0)
                move(MoveKey(s.way % MoveKeyCount), s.target % count);
            break;
        }
        expectHighlighted();
    }

    // The highlighted line is the class the fields show and take edits into.
    void expectHighlighted()
    {
        const int row = int(order_.indexOf(current_));
        const QList<QListWidgetItem*> selected = list()->selectedItems();
        if (list()->currentRow() != row || selected.size() != (row < 0 ? 0 : 1)
            || (row >= 0 && selected.first() != list()->item(row)))
            RC_FAIL("the list highlights line " + std::to_string(selected.isEmpty() ? -1 : list()->row(selected.first()))
                    + " (current line " + std::to_string(list()->currentRow()) + ") where the fields show line "
                    + std::to_string(row));
    }

    void save()
    {
        const qsizetype asked = answers_ ? answers_->asked.size() : 0;
        {
            // A box (a charset the sheet cannot be written in, an edit said to cut a
            // character in two) fails the sequence itself, so that RapidCheck sees it and
            // gives the steps that bring it; Cancel, so the save writes nothing.
            testenv::MessageRecorder boxes(MsgAnswer::Cancel);
            trigger("mnuSave");
            if (!boxes.shown.isEmpty())
                RC_FAIL("File > Save showed a box: " + boxes.shown.first().text.toStdString());
        }
        ++turn_;
        if (answers_ && answers_->asked.size() > asked)
            readAgain();
        stored();
        check();
    }

    // The charset question was answered: the sheet is read again in it, what the
    // user typed included (its letters were typed among the guessed reading's),
    // and the fields go on with the rule the user was editing.
    void readAgain()
    {
        const auto reread = [this](const QString& text) {
            const std::optional<QByteArray> bytes = platform::TextFile::toWindows1252(text);
            RC_ASSERT(bytes.has_value());
            const std::optional<QString> again = platform::Charsets::decode(*bytes, charset_);
            RC_ASSERT(again.has_value());
            return *again;
        };
        for (auto& fields : edits_)
            for (auto it = fields.begin(); it != fields.end(); ++it)
                it.value() = reread(it.value());
        for (auto& fields : firstShown_)
            for (auto it = fields.begin(); it != fields.end(); ++it)
                it.value() = reread(it.value());
        for (auto it = read_.begin(); it != read_.end(); ++it)
            it.value() = reread(it.value());
        if (current_.isEmpty())
            return;
        if (list()->currentRow() != order_.indexOf(current_))
            RC_FAIL("read again, the list shows class line " + std::to_string(list()->currentRow())
                    + " where the user was editing line " + std::to_string(order_.indexOf(current_)));
        const QMap<QString, int> turns = turns_.value(current_);
        visit(current_);
        turnsAtVisit_ = turns;
    }

    // The saved file as tinycss2 reads it, against the sheet and the edits; and a rule
    // of the sheet whose fields the user left as they were (never changed, or put back)
    // keeps its body byte for byte as read: its spelling, spacing and comments.
    void check()
    {
        for (qsizetype i = 0; i < order_.size(); ++i)
            if (read_.contains(order_[i]) && edits_.value(order_[i]).isEmpty() && bodyOf(int(i)) != read_[order_[i]])
                RC_FAIL((names_[i] + ": nobody changed its fields, yet its body \"" + read_[order_[i]]
                         + "\" is saved as \"" + bodyOf(int(i)) + "\"")
                            .toStdString());
        QJsonObject expectation;
        QJsonArray order, names;
        QJsonObject edits, stores;
        for (qsizetype i = 0; i < order_.size(); ++i) {
            bool number = false;
            const int n = order_[i].toInt(&number);
            order.append(number ? QJsonValue(n) : QJsonValue(order_[i]));
            names.append(names_[i]);
            QJsonObject fields;
            for (auto it = edits_[order_[i]].cbegin(); it != edits_[order_[i]].cend(); ++it)
                fields.insert(it.key(), it.value());
            if (!fields.isEmpty())
                edits.insert(order_[i], fields);
            QJsonObject turns;
            for (auto it = turns_[order_[i]].cbegin(); it != turns_[order_[i]].cend(); ++it)
                turns.insert(it.key(), it.value());
            if (!turns.isEmpty())
                stores.insert(order_[i], turns);
        }
        expectation.insert(QStringLiteral("order"), order);
        expectation.insert(QStringLiteral("names"), names);
        expectation.insert(QStringLiteral("edits"), edits);
        expectation.insert(QStringLiteral("stores"), stores);
        if (!charset_.isEmpty())
            expectation.insert(QStringLiteral("encoding"), QString::fromLatin1(charset_));
        const QString json = dir_.filePath(QStringLiteral("expectation.json"));
        QFile f(json);
        RC_ASSERT(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(expectation).toJson());
        f.close();
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(VELMORA_SOURCE_DIR "/tests/stylesheet/cssapplied.py"), original_, path_, json});
        RC_ASSERT(python.waitForFinished(120000));
        const QString errors = QString::fromUtf8(python.readAllStandardError());
        if (python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
            RC_FAIL("cssapplied.py (needs python3-tinycss2) failed: " + errors.toStdString());
        const QString differences = QString::fromUtf8(python.readAllStandardOutput());
        if (!differences.isEmpty())
            RC_FAIL("the saved sheet, read by tinycss2:\n" + differences.toStdString());
    }

private:
    void trigger(const char* name) { window_->findChild<QAction*>(QLatin1String(name))->trigger(); }
    QListWidget* list() { return window_->findChild<QListWidget*>(QStringLiteral("lsvClasses")); }

    // The body of the rule on class line `row`, as the editor holds it.
    QString bodyOf(int row)
    {
        const ClassEntry* entry = window_->model().entry(list()->item(row)->data(Qt::UserRole).toString());
        RC_ASSERT(entry != nullptr);
        return entry->body;
    }

    // What the fields show now, by property.
    QMap<QString, QString> shown()
    {
        QMap<QString, QString> out;
        for (const QString& p : StyleSheetModel::propertyNames())
            out.insert(p, window_->widgetText(p));
        return out;
    }

    void visit(const QString& id)
    {
        current_ = id;
        shownAtVisit_ = shown();
        editsAtVisit_ = edits_.value(id);
        turnsAtVisit_ = turns_.value(id);
        // The fields show this class's rule: each field nobody changed as it showed the
        // first time the class was shown.
        if (!firstShown_.contains(id))
            firstShown_.insert(id, shownAtVisit_);
        // A field shows what the rule applies to its property, so one whose shorthand the
        // user changed may show the shorthand's part now ("margin" for "margin-top",
        // "border-color" for "border-top-color").
        const auto partOfAnEdit = [this](const QString& property) {
            for (auto e = editsAtVisit_.cbegin(); e != editsAtVisit_.cend(); ++e) {
                const QString& k = e.key();
                if (property.startsWith(k + QLatin1Char('-')))
                    return true;
                for (const char* aspect : {"-width", "-style", "-color"})
                    if (k == QLatin1String("border") + QLatin1String(aspect) && property.startsWith(QLatin1String("border-"))
                        && property.endsWith(QLatin1String(aspect)))
                        return true;
            }
            return false;
        };
        const QMap<QString, QString>& first = firstShown_[id];
        for (auto it = first.cbegin(); it != first.cend(); ++it)
            if (!editsAtVisit_.contains(it.key()) && !partOfAnEdit(it.key())
                && shownAtVisit_.value(it.key()) != it.value())
                RC_FAIL((names_[order_.indexOf(id)] + ": " + it.key() + " shows \"" + shownAtVisit_.value(it.key())
                         + "\" where the class showed \"" + it.value() + "\" and nobody changed it")
                            .toStdString());
        // A field the user changed shows what was typed into it, marked important
        // where the rule's important shorthand would otherwise win over it.
        // (Unless a shorthand of it was changed later, which then gives it its part.)
        for (auto it = editsAtVisit_.cbegin(); it != editsAtVisit_.cend(); ++it)
            if (const QString now = shownAtVisit_.value(it.key()); !partOfAnEdit(it.key())
                && now != it.value().trimmed() && now != it.value().trimmed() + QStringLiteral(" !important"))
                RC_FAIL((names_[order_.indexOf(id)] + ": " + it.key() + " shows \"" + shownAtVisit_.value(it.key())
                         + "\" after it was changed to \"" + it.value() + "\"")
                            .toStdString());
    }

    void click(int row)
    {
        QListWidgetItem* item = list()->item(row);
        list()->scrollToItem(item);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualItemRect(item).center());
        ++turn_; // the shown rule's changes are stored, on its own line too
        if (order_[row] != current_)
            visit(order_[row]);
        else
            stored();
    }

    // The shown rule's changes were stored, and it is still shown: later edits of its
    // fields are measured from what they show now.
    void stored()
    {
        if (current_.isEmpty())
            return;
        shownAtVisit_ = shown();
        editsAtVisit_ = edits_.value(current_);
        turnsAtVisit_ = turns_.value(current_);
    }

    // A menu entry by its caption ("Paste"), the accelerator's "&" and the shortcut aside.
    QAction* menuAction(QMenu* menu, const char* name)
    {
        for (QAction* a : menu->actions())
            if (a->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')) == QLatin1String(name))
                return a;
        RC_FAIL(std::string("the field's menu has no ") + name);
        return nullptr;
    }

    // Chooses entries of the field's own context menu, as the user does.
    void fromMenu(QWidget* w, std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            std::unique_ptr<QMenu> menu;
            if (auto* edit = qobject_cast<QLineEdit*>(w))
                menu.reset(edit->createStandardContextMenu());
            else
                menu.reset(qobject_cast<QPlainTextEdit*>(w)->createStandardContextMenu());
            QAction* a = menuAction(menu.get(), name);
            if (a->isEnabled())
                a->trigger();
        }
    }

    void drop(QWidget* w, const QString& text)
    {
        QMimeData mime;
        mime.setText(text);
        const QPoint at = w->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(w, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(w, &move);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(w, &dropped);
    }

    void edit(const Step& s)
    {
        QStringList declared;
        if (const ClassEntry* entry = window_->model().entry(window_->model().currentKey))
            for (const auto& d : StyleSheetModel::declarations(entry->body))
                declared.append(d.first.trimmed().toLower());
        const QString property = s.property(declared, shown());
        QWidget* field = window_->field(property);
        RC_ASSERT(field != nullptr);
        auto* tabs = window_->findChild<QTabWidget*>(QStringLiteral("tabMain"));
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(field))
                tabs->setCurrentIndex(i);
        // With no rule shown (a block of rules, or the shown class was removed) the
        // fields take no typing, which would go nowhere.
        if (current_.isEmpty() && field->isEnabled())
            RC_FAIL("the shown class was removed, yet its fields take typing");
        if (!field->isEnabled())
            return;
        QWidget* w = field;
        if (auto* combo = qobject_cast<QComboBox*>(field))
            w = combo->lineEdit();
        // The user goes into the field before typing in it (a click, or Tab): an
        // editor left open elsewhere (a class's name just added) closes on it.
        w->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        const QString value = QLatin1String(values[s.value]);
        switch (s.way) {
        case Type: QTest::keyClicks(w, value); break;
        case SelectAllType:
            QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(w, value);
            break;
        case Paste:
            QGuiApplication::clipboard()->setText(value);
            fromMenu(w, {"Select All", "Paste"});
            break;
        case Drop:
            if (qobject_cast<QPlainTextEdit*>(w)) {
                QGuiApplication::clipboard()->setText(value);
                fromMenu(w, {"Paste"});
            } else {
                drop(w, value);
            }
            break;
        case Delete: fromMenu(w, {"Select All", "Delete"}); break;
        case Undo: fromMenu(w, {"Undo"}); break;
        }
        const QString now = window_->widgetText(property);
        QMap<QString, QString>& edits = edits_[current_];
        QMap<QString, int>& turns = turns_[current_];
        // Measured from what the field showed when the rule's changes were last stored
        // (or the class shown): a field put back as it was shown then, after a change
        // stored since, is a change of its own, over the stored one and whatever an
        // earlier turn gave; one put back to what was stored is no change since.
        // A value typed again after a store made the field show another (a shorthand
        // stored after it) is this turn's change too, though an earlier turn typed it.
        if (now != shownAtVisit_.value(property)) {
            turns.insert(property, turn_);
            edits.insert(property, now);
        } else if (editsAtVisit_.contains(property)) {
            edits.insert(property, editsAtVisit_.value(property));
            turns.insert(property, turnsAtVisit_.value(property));
        } else {
            edits.remove(property);
            turns.remove(property);
        }
    }

    // A key pressed in the class list: the line it moves to is shown, the shown rule's
    // changes stored when it is another.
    void move(MoveKey key, int findRow)
    {
        list()->setFocus();
        const int from = list()->currentRow();
        const int last = list()->count() - 1;
        int expected = -1; // -1: as the list's height has it (the page keys)
        switch (key) {
        case Up:
        case CtrlUp:
            QTest::keyClick(list(), Qt::Key_Up, key == CtrlUp ? Qt::ControlModifier : Qt::NoModifier);
            expected = std::max(from - 1, 0);
            break;
        case Down:
        case CtrlDown:
            QTest::keyClick(list(), Qt::Key_Down, key == CtrlDown ? Qt::ControlModifier : Qt::NoModifier);
            expected = std::min(from + 1, last);
            break;
        case Home: QTest::keyClick(list(), Qt::Key_Home); expected = 0; break;
        case End: QTest::keyClick(list(), Qt::Key_End); expected = last; break;
        case PageUp: QTest::keyClick(list(), Qt::Key_PageUp); break;
        case PageDown: QTest::keyClick(list(), Qt::Key_PageDown); break;
        case Find: {
            // The next line after the current one whose name begins with the letter.
            const QString name = list()->item(findRow)->text();
            // A character a key types (".", "#", a letter, a digit).
            if (name.isEmpty() || name[0].unicode() <= 0x20 || name[0].unicode() > 0x7E)
                return;
            // A letter after the search interval starts a search of its own.
            QTest::qWait(QApplication::keyboardInputInterval() + 10);
            QTest::keyClicks(list(), name.left(1));
            for (int k = 1; k <= last + 1; ++k) {
                const int row = (from + k) % (last + 1);
                if (list()->item(row)->text().startsWith(name[0], Qt::CaseInsensitive)) {
                    expected = row;
                    break;
                }
            }
            break;
        }
        case MoveKeyCount: break;
        }
        const int row = list()->currentRow();
        if (expected >= 0 && row != expected)
            RC_FAIL(std::string(moveKeys[key]) + " from line " + std::to_string(from) + " moved to line "
                    + std::to_string(row) + ", not " + std::to_string(expected));
        RC_ASSERT(row >= 0);
        if (order_[row] != current_) {
            ++turn_;
            visit(order_[row]);
        }
        expectHighlighted();
    }

    void remove(int row)
    {
        move(Home, 0);
        for (int i = 0; i < row; ++i)
            move(Down, 0);
        RC_ASSERT(list()->currentRow() == row);
        testenv::MessageRecorder yes(MsgAnswer::Yes);
        QTest::keyClick(list(), Qt::Key_Delete);
        RC_ASSERT(yes.shown.size() == 1);
        ++turn_;
        // The highlighted class goes, its changes not stored with it; the line after it
        // (the one before, for the last) is shown.
        const QString id = order_.takeAt(row);
        names_.removeAt(row);
        edits_.remove(id);
        turns_.remove(id);
        firstShown_.remove(id);
        RC_ASSERT(id == current_);
        current_.clear();
        if (!order_.isEmpty())
            visit(order_[std::min<qsizetype>(row, order_.size() - 1)]);
    }

    void add()
    {
        trigger("mnuAdd");
        ++turn_;
        const QString id = QStringLiteral("added %1").arg(++added_);
        order_.append(id);
        names_.append(list()->item(list()->count() - 1)->text());
        RC_ASSERT(list()->count() == order_.size());
        visit(id);
    }

    QString original_;
    QByteArray charset_;
    std::unique_ptr<testenv::CharsetAnswers> answers_;
    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<frmStylumenor> window_;
    QStringList order_; // the classes listed: the rule's number in the sheet read, or "added N"
    QStringList names_;
    QMap<QString, QString> read_; // by class of the sheet read: its body as read
    QMap<QString, QMap<QString, QString>> edits_; // by class: the fields changed and their text
    QString current_;                              // the class the fields show, empty for none
    // The fields, and the class's edits and their turns, when the class was shown or its
    // changes last stored while it stayed shown.
    QMap<QString, QString> shownAtVisit_;
    QMap<QString, QMap<QString, QString>> firstShown_; // by class: the fields the first time it was shown
    QMap<QString, QString> editsAtVisit_;
    // By class, the turn each change was stored in: a later turn's value wins.
    QMap<QString, QMap<QString, int>> turns_;
    QMap<QString, int> turnsAtVisit_;
    int turn_ = 0;
    int added_ = 0;
};

void editSheet(const char* fixture, const QByteArray& charset = QByteArray())
{
    const QString sheet = QStringLiteral(VELMORA_SOURCE_DIR "/tests/stylesheet/fixtures/") + QLatin1String(fixture);
    testenv::checkSequences(40, [&] {
        const auto steps = *rc::gen::container<std::vector<Step>>(stepGen());
        Session session(sheet, charset);
        for (const Step& s : steps)
            session.run(s);
        session.save();
    });
}

// One user's steps, as written, over `fixture`.
void runSteps(const char* fixture, const QByteArray& charset, const std::vector<Step>& steps)
{
    const QString sheet = QStringLiteral(VELMORA_SOURCE_DIR "/tests/stylesheet/fixtures/") + QLatin1String(fixture);
    testenv::checkSequences(1, [&] {
        Session session(sheet, charset);
        for (const Step& s : steps)
            session.run(s);
        session.save();
    });
}

TEST(StylumenEditSequences, SphinxBasicTheme) { editSheet("sphinx-basic.css"); }
TEST(StylumenEditSequences, SphinxAlabasterTheme) { editSheet("sphinx-alabaster.css"); }
TEST(StylumenEditSequences, SphinxNatureTheme) { editSheet("sphinx-nature.css"); }
TEST(StylumenEditSequences, CascadeLayers) { editSheet("cascade-layers.css"); }
TEST(StylumenEditSequences, LogicalProperties) { editSheet("logical-properties.css"); }
TEST(StylumenEditSequences, ShorthandsBesideTheirParts) { editSheet("shorthand-parts.css"); }
TEST(StylumenEditSequences, NodejsApiDocs) { editSheet("nodejs-api.css"); }
// A Shift_JIS sheet that declares no charset: the first save of an edit asks which it
// is in, and the sheet read again goes on with the rule the user was editing.
TEST(StylumenEditSequences, ShiftJisSheetAfterTheCharsetQuestion) { editSheet("shift-jis-nocharset.css", "Shift_JIS"); }

// The rules around one taken away and classes added in their place, the one left edited:
// lines alike ("{", "}") then match the rules in their places, and the edited rule's
// declarations are matched against those of the first rule taken away, whose font
// (ＭＳ 明朝) begins as its own (ＭＳ ゴシック) does. Read again in Shift_JIS the edited
// rule keeps its own font, and Save writes it in Shift_JIS without a word.
TEST(StylumenEditSequences, ShiftJisRuleEditedAmongRulesTakenAway)
{
    const auto step = [](Kind kind, int target = 0) {
        Step s;
        s.kind = kind;
        s.target = target;
        return s;
    };
    Step top = step(Edit); // "top" typed "0"
    top.field = 12;
    top.way = Type;
    top.value = 2;
    std::vector<Step> steps{step(Remove, 0), step(Remove, 0)}; // p.c0, p.lead
    for (int i = 0; i < 4; ++i)
        steps.push_back(step(Remove, 1)); // every rule after h1.title
    steps.push_back(step(Click, 0));
    steps.push_back(top);
    for (int i = 0; i < 6; ++i)
        steps.push_back(step(Add));
    runSteps("shift-jis-nocharset.css", "Shift_JIS", steps);
}

// The field of the table (a step's field from 100 to 199) that is `name`.
int tableField(const char* name)
{
    for (int field = 100; field < 200; ++field)
        if (StyleSheetModel::propertyNames()[field % StyleSheetModel::PropertyCount] == QLatin1String(name))
            return field;
    ADD_FAILURE() << "no field " << name << " in the steps' reach";
    return 0;
}

// A longhand typed and saved, then its shorthand changed, stored (saved again, the rule
// still shown) and put back by Undo: the shorthand as put back is the user's last word,
// and the rule applies it over the longhand typed before.
TEST(StylumenEditSequences, AShorthandPutBackAfterItsChangeWasStoredIsTheLastWord)
{
    const auto step = [](Kind kind, int target = 0, const char* field = nullptr, Way way = Type, int value = 0) {
        Step s;
        s.kind = kind;
        s.target = target;
        if (field)
            s.field = tableField(field);
        s.way = way;
        s.value = value;
        return s;
    };
    // Class line 111 is "table.docutils td" (padding: 1px 8px 1px 5px); value 5 is "auto".
    runSteps("sphinx-basic.css", QByteArray(),
             {step(Click, 111), step(Edit, 0, "padding-bottom", Type, 5), step(Save),
              step(Edit, 0, "padding", Paste, 5), step(Save), step(Edit, 0, "padding", Undo)});
}

// The keyboard moves the class list's line (the shrunk sequence that found the fields
// showing the line last clicked was "click class line 1, in the class list, Home"): each
// key shows the line it moves to, and an edit lands in that rule.
TEST(StylumenEditSequences, EveryKeyShowsTheLineItMovesToAndEditsLandThere)
{
    const auto move = [](MoveKey key, int target = 0) {
        Step s;
        s.kind = Move;
        s.way = key;
        s.target = target;
        return s;
    };
    const auto edit = [](const char* field, int value) {
        Step s;
        s.kind = Edit;
        s.field = tableField(field);
        s.way = Type;
        s.value = value;
        return s;
    };
    Step click;
    click.kind = Click;
    click.target = 1;
    Step save;
    save.kind = Save;
    runSteps("sphinx-basic.css", QByteArray(),
             {click, move(Home), edit("color", 3), move(PageDown), edit("width", 1), move(Find, 40),
              edit("margin", 0), move(CtrlUp), edit("font-size", 11), move(End), edit("display", 10), move(PageUp),
              edit("top", 2), move(Down), move(CtrlDown), edit("height", 5), save});
}

} // namespace
