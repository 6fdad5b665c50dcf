#pragma once

#include "picture/editorcanvas.h"
#include "picture/jpegpass.h"
#include "picture/picturewriter.h"
#include "picture/picturedialogs.h"
#include "picture/selectionstate.h"
#include "picture/toolgeometry.h"
#include "picture/undopictures.h"

#include "platform/core/fileidentity.h"
#include "platform/core/twips.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLine>
#include <QMainWindow>
#include <QPointer>
#include <QRegion>
#include <QTemporaryDir>

#include <memory>

class QAction;
class QComboBox;
class QMimeData;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;
class QSlider;
class QSpinBox;
class QToolBar;
class QToolButton;
class QWidget;

namespace picture {

class PageBinding;
class PictureHost;
class frmResize;

// The picture editor window: a canvas in a scrolling viewport, drawing tools, a
// floating selection, undo pictures, picture files with a JPEG preview, and the
// hand-over of the picture to the host's documents, background and browser.
class Form1 : public QMainWindow {
    Q_OBJECT
public:
    Form1(PictureHost& host, PictureDialogs& dialogs, QWidget* parent = nullptr);
    ~Form1() override;

    // The hosts' entry: shows the window with the picture file (or, for an empty
    // path, the hand-over file). A picture that cannot be read changes nothing; its
    // message naming it goes to `error` when given, else into a message box.
    bool openPicture(const QString& path, QString* error = nullptr);

    // Sets the slider to 100: the canvas shows the picture itself.
    void make_default_Image();
    // Puts down what floats on the canvas (a paste, typed text) as the user sees
    // it: every command that writes, copies or sends the picture does this first.
    void commitFloating();
    void mngFocus();
    void ResetTool();
    // The folder the outside programs are started from (the install folder).
    void setProgramFolder(const QString& folder) { programFolder_ = folder; }
    void Form_Resize();

    // The most the undo pictures may take on disk together (oldest removed first).
    void setUndoCap(qint64 bytes) { writer_.setUndoCap(bytes); }
    // Waits until the undo pictures and the stroke file are on disk; false when
    // `ms` milliseconds passed first.
    bool waitForWrites(int ms = -1) { return writer_.waitIdle(ms); }

    // True while the JPEG preview of the whole picture is still being made
    // behind (the part on screen already shows it).
    [[nodiscard]] bool jpegPreviewPending() const { return jpegPass_.active(); }
    // The JPEG look the canvas shows below 100, waiting for it when it is still
    // being made; null at 100. It is a view of the picture, never stored in it.
    [[nodiscard]] const QImage& jpegPreview();

    // Files of the suite root's Temp folder: names of the suite's own.
    [[nodiscard]] static platform::FileWriter::OwnName tempPath(const QString& name);
    // The window's own folder of undo pictures ("Undo<n>.bmp"), under Temp: made
    // with the window (owner-only), removed with it, so that no other window or
    // program reads or writes this window's history.
    [[nodiscard]] QString undoFolder() const;
    // The file Send > Picture and Send > Object hand the picture over through; none for a
    // window without a folder of its own.
    [[nodiscard]] platform::FileWriter::OwnName handOverPath() const;
    // Writes the picture to the window's hand-over file for a send, `path` its name; false,
    // and the reason said, when it could not be written or the window has no folder of its own.
    bool handOverToSend(QString& path);
    [[nodiscard]] QString undoPath(int backup) const;

    // State for hosts and tests.
    [[nodiscard]] EditorCanvas& canvas() { return canvas_; }
    [[nodiscard]] const UndoPictures& undo() const { return undo_; }
    [[nodiscard]] const SelectionState& selection() const { return selection_; }
    [[nodiscard]] const QImage& selectionPicture() const { return selectionPicture_; }
    [[nodiscard]] int toolCode() const { return toolCode_; }
    [[nodiscard]] int lineWidth() const { return lineWidth_; }
    [[nodiscard]] QColor penColour() const { return pen_; }
    [[nodiscard]] QString currentPath() const { return windowTitle(); }
    [[nodiscard]] QWidget* canvasWidget() const { return picture1_; }
    [[nodiscard]] QWidget* viewport() const { return picture3_; }

    // Canvas pointer handlers (canvas pixels; button 1 left, 2 right).
    void Picture1_MouseDown(int button, Qt::KeyboardModifiers shift, QPoint at);
    void Picture1_MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, QPoint at);
    void Picture1_MouseUp(int button, Qt::KeyboardModifiers shift, QPoint at);
    void PicCopy_MouseDown(int button, QPoint at);
    void PicCopy_MouseMove(Qt::MouseButtons buttons, QPoint at);
    void PicCopy_MouseUp();
    void Command4_MouseDown(int button);
    void Picture1_OLEDragDrop(const QImage& dropped);
    // What a drop offers: its picture pasted, read as the suite reads pictures; one
    // that cannot be read is said; without a picture the clipboard's is pasted.
    void Picture1_OLEDragDrop(const QMimeData* data);
    void Text1_KeyDown(int key);
    void CommitText();
    void CommitSelection();

    // Paints for the canvas widget.
    void paintCanvas(QWidget* widget);

public slots:
    void Toolbar1_ButtonClick(const QString& key);
    void Combo1_Click(int index);
    void Command3_Click();
    void CancelButton_Click();
    void Command941_Click();
    void Linewidth_MouseDown(int button);
    void mseColor_MouseDown(QPoint at);
    void Image1_Click();
    void cmdSize_Click();
    void Slider1_Change(int value);

    void mnuFileNew_Click();
    void mnuFileOpen_Click();
    void mnuFileEdit_Click();
    void mnuFileSave_Click();
    void mnuFileSaveAs_Click();
    void mnuFileGallery_Click();
    void mnuFilePreview_Click();
    void mnuFilePrint_Click();
    void mnuFileExit_Click();

    void mnuEditUndo_Click();
    void undoSub_Click(int index);
    void mnuEditGhost_Click();
    void mnuEditCromp_Click();
    void mnuEditCut_Click();
    void mnuEditCopy_Click();
    void mnuEditPaste_Click();
    void mnuEditResize_Click();
    void mnuEditResize2_Click();
    void mnuEditFont_Click();
    void mnupopMove_Click();
    void mnupopCopy_Click();
    void mnupopOLE_Click();
    void mnupopClear_Click();
    void mnupopUndo_Click();

    void mnuLinkPrefix(const QString& prefix);
    void mnuLinkFile_Click();
    // The page-bound build's shortcut links.
    void mnuLinkMy_Click();
    void mnuLinkFavorites_Click();
    void mnuSend_PIC_Click();
    void mnuSend_OBJ_Click();
    void mnuSend_BKG_Click();
    void mnuSend_HTM_Click();
    void mnuSendClip_Click();
    void mnuSendPaint_Click();
    void mnuSendWord_Click();
    void mnuToolsFilters_Click();
    void mnuTools3D_Click();
    void mnuToolCapture_Click();
    void mnuZoonin_Click();
    void mnuPlugs_Click();
    void mnuHelp_Click();

    // Applies the Paper Size dialog's choice; false (with a message) when the
    // picture cannot be made.
    bool applyPaperSize(QSize size, bool stretch);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    // False when the window must stay open (its picture could not be written back).
    [[nodiscard]] bool Form_Unload();
    void Picture1_Change();
    void buildControls();
    void buildMenus();
    void buildToolbar();
    void setLineWidth(int width);
    void setSliderValue(int value);
    void showJpegPreview(const QRect& area);
    void takeJpegPreview();
    void showCanvasChange();
    void strokeCommit();
    void undoPicturesRemoved(const QStringList& names);
    void loadAndCommit(const QString& path);
    void RestoreDefaultImage();
    // The picture a file gave the window, the file as read and the resolution it states.
    struct FileRead {
        QImage picture;
        platform::FileIdentity identity;
        std::optional<imaging::StatedResolution> stated;
    };
    // Reads the picture file `path` as the window opens it.
    [[nodiscard]] static FileRead readFile(const QString& path, QString* why, int* frames);
    // Puts a picture that enters the editor (opened, handed over, new) on the
    // canvas under `title`, starting its undo history afresh; `read` is its file as the
    // picture was read from it (nothing of it for a new picture).
    void enterPicture(const QImage& picture, const QString& title, bool isNew, const FileRead& read = {});
    // The picture's file as this window's save of it wrote it.
    void recordSave(const QString& path);
    void hideSelection();
    // Takes away a paste or typed text floating on the canvas, the canvas as it was
    // before it; false when nothing floats.
    bool takeAwayFloating();
    // One step back through the undo pictures.
    void undoStep();
    // Draws the text typed in the box into the working image where the box shows it.
    void putDownTypedText();
    void placeStamp();
    void updateUndoMenu();
    void undoPictureFailed(const QString& path, const QString& reason);
    void updateScrollBars();
    void setModeChecks(SelectionState::Mode mode);
    void showSavingError(const QString& title, const QString& text);
    // `agreed`: the file under the name written as the user agreed to write over it (or
    // no file there); the writer replaces nothing else.
    bool saveAsJpeg(QString& path, const platform::FileIdentity& agreed);
    // Before a save writes a picture read from a file of several pictures (an
    // animated GIF's frames), of which the editor keeps the first: says so, and
    // whether the user still wants it saved.
    bool mayDropFrames();
    bool saveAsGif(QString& path, const platform::FileIdentity& agreed, QString* reason = nullptr);
    // "The picture cannot be written to <path>: <reason>".
    void showWriteFailure(const QString& title, const QString& path, const QString& reason);
    // The picture the clipboard (or a drop) offers, flat on white. False with `why`
    // saying why when a picture is offered that cannot be read; `why` empty when
    // none is offered.
    bool pictureFromClipboard(QImage* picture, QString* why = nullptr) const;
    static bool offeredPicture(const QMimeData* data, QImage* picture, QString* why);
    void putOnClipboard(const QImage& picture);
    void pasteImage(const QImage& picture);
    void startTool(const QString& program);
    // Before a Save As writes the name chosen in the dialog under the filter
    // `filterIndex`: whether to write the name the picture's type gives it; `agreed` gets
    // the file there as the user agreed to write over it (or no file there).
    bool mayWriteChosen(const QString& chosen, int filterIndex, platform::FileIdentity* agreed);
    QString settingsApp() const;
    void showInfo(const QString& title, const QString& text);

    // The page-bound build (form1_page.cpp).
    void pageFormLoad();
    void pageActivate();
    bool pageAction();
    void pageReplace();
    void pageSaveAs();
    void pageLinkFile();
    void pageLinkShortcut(bool favorites);
    [[nodiscard]] QString readoutXY(QPoint at) const;
    [[nodiscard]] QString readoutRGB(const QColor& colour) const;

    PictureHost& host_;
    PictureDialogs& dialogs_;
    PageBinding* page_ = nullptr;
    // The second file dialog of the page-bound build (My Favorites).
    FileDialogSettings favoritesDialog_;
    EditorCanvas canvas_;
    // The slider's JPEG pass of the whole picture, and the part of the canvas
    // that already shows its look.
    JpegPass jpegPass_;
    QRegion jpegShown_;
    // Before the writer: the writer's thread is done with the folder when it goes.
    std::unique_ptr<QTemporaryDir> undoFolder_;
    PictureWriter writer_;
    bool toldUndoRemoved_ = false;
    // Whether the writer's buffers were readied for the picture's size.
    bool writerReady_ = false;
    bool toldUndoUnwritten_ = false;
    UndoPictures undo_;
    SelectionState selection_;
    FileDialogSettings fileDialog_;
    // The JPEG look of the picture at the slider's quality, once made whole;
    // before that, the parts made for the screen.
    QImage preview_;
    QList<QPair<QPoint, QImage>> previewPieces_;
    QImage selectionPicture_;
    QImage liftPicture_;
    // The floating paste grew the canvas to fit (a change of its own, undone with it).
    bool pasteGrewCanvas_ = false;
    int toolCode_ = ToolNone;
    QPoint anchor_;
    QPoint grab_;
    QColor pen_;
    QColor swatch_ = Qt::black;
    QColor sample_;
    QColor dialogColour_;
    int lineWidth_ = 1;
    QFont textFont_;
    // Previews: onfly (shapes, text place), onfly2 (line), onfly3 (select frame).
    QRect onfly_;
    bool onflyShown_ = false;
    PreviewForm onflyForm_ = PreviewForm::Rectangle;
    QLine onfly2_;
    bool onfly2Shown_ = false;
    QRect onfly3_;
    bool onfly3Shown_ = false;
    bool loaded_ = false;
    QString programFolder_;
    platform::TwipsGeometry placement_;
    bool newPicture_ = false;
    platform::FileIdentity fileIdentity_;
    // The picture as it entered the window (opened, handed over, new): Undo's
    // last step and "Undo all" restore this, never what its file holds by then.
    QImage arrival_;
    // The blank canvas shown for a hand-over file that could not be read: until it
    // is edited, closing does not write it over that file.
    QImage handOverKept_;
    int jpegQuality_ = 100;
    // How many pictures the file the picture was read from holds; past 1, a save
    // asks first (see mayDropFrames).
    int fileFrames_ = 1;
    bool closing_ = false;

    QWidget* central_ = nullptr;
    QToolBar* toolbar1_ = nullptr;
    QLineEdit* textXY_ = nullptr;
    QWidget* picture3_ = nullptr;
    QWidget* picture1_ = nullptr;
    QWidget* picCopy_ = nullptr;
    QToolButton* command4_ = nullptr;
    QLineEdit* text1_ = nullptr;
    QScrollBar* hScroll1_ = nullptr;
    QScrollBar* vScroll1_ = nullptr;
    QWidget* picture4_ = nullptr;
    QWidget* frame1_ = nullptr;
    QSlider* slider1_ = nullptr;
    QLabel* shape1_ = nullptr;
    QLabel* mseColor_ = nullptr;
    QWidget* frame2_ = nullptr;
    QLabel* line1_ = nullptr;
    QPushButton* cmdSize_ = nullptr;
    QComboBox* combo1_ = nullptr;
    QPushButton* command3_ = nullptr;
    QLineEdit* text2_ = nullptr;
    QSpinBox* upDown1_ = nullptr;
    QPushButton* command941_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QLineEdit* text3_ = nullptr;
    QWidget* statusBar1_ = nullptr;
    QMenu* mnuEdit_ = nullptr;
    QMenu* mnupop_ = nullptr;
    QMenu* mnuLink_ = nullptr;
    QMenu* undoStuck_ = nullptr;
    QAction* undoStuckAction_ = nullptr;
    QAction* mnuEditGhost_ = nullptr;
    QAction* undoSub_[UndoPictures::kListEntries + 1] = {};
    QAction* mnupopMove_ = nullptr;
    QAction* mnupopCopy_ = nullptr;
    QAction* mnupopCromp_ = nullptr;
    QPointer<frmResize> resize_;
};

} // namespace picture
