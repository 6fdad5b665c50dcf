#pragma once

#include <QMdiArea>
#include <QPixmap>

namespace shell {

// The frame's client area: the MDI area, with an optional picture centred on its
// background.
class FrameClientArea : public QMdiArea {
    Q_OBJECT

public:
    explicit FrameClientArea(QWidget* parent = nullptr);

    void setPicture(const QPixmap& picture);
    [[nodiscard]] QPixmap picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
};

} // namespace shell
