#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLineEdit;
class QPushButton;

namespace platform {

// The editing control's picture dialog: a picture file or address and its
// alternative text. The Browse button picks a file through the picker.
class ImageDialog : public QDialog {
    Q_OBJECT
public:
    explicit ImageDialog(QWidget* parent = nullptr);

    // Picks a picture file for Browse, starting in `folder`; empty when none was
    // picked. The toolkit's open dialog unless set.
    using Picker = std::function<QString(QWidget* parent, const QString& folder)>;
    void setPicker(Picker picker) { picker_ = std::move(picker); }
    // The folder of the page the picture goes into, where Browse starts; empty for a
    // page without a file (the documents folder then).
    void setPageFolder(const QString& folder) { pageFolder_ = folder; }

    [[nodiscard]] QString source() const;
    [[nodiscard]] QString alternativeText() const;
    [[nodiscard]] QLineEdit* sourceBox() const { return txtSource_; }
    [[nodiscard]] QLineEdit* altBox() const { return txtAlt_; }

    // The address a picked or typed source stands for in a page kept in
    // `pageFolder`: a file of that folder by its bare name, another local file as
    // a file: URL, anything else as typed.
    [[nodiscard]] static QString sourceFor(const QString& typed, const QString& pageFolder);

private:
    void browse();

    QLineEdit* txtSource_ = nullptr;
    QLineEdit* txtAlt_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    Picker picker_;
    QString pageFolder_;
};

} // namespace platform
