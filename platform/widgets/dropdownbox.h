#pragma once

#include <QComboBox>

#include <functional>

namespace platform {

// A combo box that reports the opening of its list before it opens, so the
// list can be filled at that moment.
class DropDownBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> dropDown;

    void showPopup() override
    {
        if (dropDown)
            dropDown();
        QComboBox::showPopup();
    }
};

} // namespace platform
