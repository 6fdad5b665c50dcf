// Another program's window for the screen-grab tests: shows the picture file
// given on its command line, frameless at the screen's top left, and writes
// "shown" on its standard output once the picture is on the screen.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cstdio>

namespace {

class Shown : public QWidget {
public:
    explicit Shown(const QImage& picture) : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), picture_(picture)
    {
        setGeometry(QRect(QPoint(0, 0), picture.size()));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, picture_);
        painter.end();
        if (!told_) {
            told_ = true;
            std::puts("shown");
            std::fflush(stdout);
        }
    }

private:
    QImage picture_;
    bool told_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QImage picture(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    if (picture.isNull())
        return 2;
    Shown window(picture);
    window.show();
    return app.exec();
}
