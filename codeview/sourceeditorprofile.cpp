#include "codeview/sourceeditorprofile.h"

namespace codeview {

SourceEditorProfile htmlEditorProfile()
{
    SourceEditorProfile p;
    p.settingsApplication = QStringLiteral("Quarn Web Edit");
    p.caption = QStringLiteral("Quarn Source Edit 1.04.6");
    p.handsBack = true;
    p.gotoShortcut = QKeySequence(Qt::CTRL | Qt::Key_G);
    p.toolsMenu = MenuSource::Lent;
    p.helpMenu = MenuSource::Lent;
    p.hasSendToPad = true;
    p.hasPlugs = true;
    p.memoRules = Declares::ListRules::HtmlEditor;
    p.printerSetupErrorTitle = QStringLiteral(" : Page Print v1.04");
    p.handBackErrorTitle = QStringLiteral(" : Page Setup v1.04");
    p.saveCodeErrorTitle = QStringLiteral(" : Page Setup v1.04");
    p.untitledPageStatus = QStringLiteral("Quarn Web Edit v1.04 Vantix");
    p.untitledPageCaption = QStringLiteral("Quarn Web Edit v1.04");
    return p;
}

SourceEditorProfile sourceEditorProgramProfile()
{
    SourceEditorProfile p;
    p.settingsApplication = QStringLiteral("Quarn Source Edit");
    p.caption = QStringLiteral("Quarn Source Editor 1.04.6 ");
    p.handsBack = false;
    p.extraStatusPanels = {QStringLiteral("CAPS"), QStringLiteral("NUM"), QStringLiteral("SCRL")};
    p.gotoShortcut = QKeySequence(Qt::CTRL | Qt::Key_L);
    p.registeredCommands = {{1000, QKeySequence(Qt::Key_F8)},
                            {1001, QKeySequence(Qt::Key_F10)},
                            {1002, QKeySequence(Qt::Key_F9)}};
    p.toolsMenu = MenuSource::Own;
    p.helpMenu = MenuSource::Own;
    p.hasSendToPad = false;
    p.hasPlugs = false;
    p.sharedCommands = false; // its own File, Insert, Keywords and tool bar commands
    p.appliesLanguageAtLoad = true;
    p.fontNameFromNameKey = true;
    p.memoRules = Declares::ListRules::SourceEditor;
    p.printerSetupErrorTitle = QStringLiteral("Quarn : Page Setup v1.03.1");
    return p;
}

} // namespace codeview
