// What the main window's code pane and properties button ask of the page.
#include "htmleditor/dhtmleditcontrol.h"

#include "platform/dhtmledit/dhtmledit.h"

EditControl::Result<QPoint> DhtmlEditControl::ClickPosition()
{
    return {edit_->ClickPosition(), {}};
}
