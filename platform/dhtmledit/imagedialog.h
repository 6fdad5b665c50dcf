#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace platform {

// The editing control's picture dialog: a picture file or address and its
// alternative text. The Browse button picks a file through `pickFile`.
class ImageDialog : public QDialog {
    Q_OBJECT
public:
    explicit ImageDialog(QWidget* parent = nullptr);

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
};

} // namespace platform
