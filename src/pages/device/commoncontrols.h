#pragma once

#include <functional>
#include <string>
#include <unordered_map>

class CDialogBase;
class QWidget;

// The control kinds that the device pages' control tables share.
enum class CommonControl { Group, Text, Value, Combo, Slider, Button, Check, Radio };

// A new widget of that kind, without text: a group box, a label, a sunken-frame value label, a
// combo box, a horizontal track bar, a push button, a check box or a radio button.
QWidget* NewCommonControl(CommonControl kind);

// The same for a page's Kind enumerator named like a shared kind; null for the page's own kinds,
// which the page builds itself. Matching by name leaves each page's table and enum as they are.
template <typename Kind>
QWidget* NewCommonControl(Kind kind) {
    if constexpr (requires { Kind::Group; }) if (kind == Kind::Group) return NewCommonControl(CommonControl::Group);
    if constexpr (requires { Kind::Text; }) if (kind == Kind::Text) return NewCommonControl(CommonControl::Text);
    if constexpr (requires { Kind::Value; }) if (kind == Kind::Value) return NewCommonControl(CommonControl::Value);
    if constexpr (requires { Kind::Combo; }) if (kind == Kind::Combo) return NewCommonControl(CommonControl::Combo);
    if constexpr (requires { Kind::Slider; }) if (kind == Kind::Slider) return NewCommonControl(CommonControl::Slider);
    if constexpr (requires { Kind::Button; }) if (kind == Kind::Button) return NewCommonControl(CommonControl::Button);
    if constexpr (requires { Kind::Check; }) if (kind == Kind::Check) return NewCommonControl(CommonControl::Check);
    if constexpr (requires { Kind::Radio; }) if (kind == Kind::Radio) return NewCommonControl(CommonControl::Radio);
    return nullptr;
}

// The texts of a page's readouts kept as the way each is made from its value, so that a switch
// of language makes them again with its phrases and decimal separator: also those of a device
// that has gone, whose values the program has forgotten.
class ReadoutTexts {
public:
    using Make = std::function<std::string()>;
    // Shows what make gives in the control and keeps make for Remake.
    void Show(CDialogBase& page, int id, Make make);
    // Shows nothing in the control.
    void Clear(CDialogBase& page, int id);
    // Every readout kept made again.
    void Remake(CDialogBase& page) const;

private:
    std::unordered_map<int, Make> m_Make;
};
