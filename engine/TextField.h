#pragma once

#include "engine/Label.h"
#include "engine/TextEditing.h"
#include "engine/Widget.h"

namespace engine {

// A text field as a layout file places it: the client reads its geometry, font, placeholder, string,
// max length and password flag, and puts an edit box in its place. Touch is off, as the layout loads
// it; with touch on it edits from the keyboard as an edit box does: a tap (a release inside) gives it
// the text focus, typed text goes to its end (the max length holds when it is on), backspace takes off
// the last character, enter or a touch that begins outside ends editing. Disabling it or its leaving
// the scene ends editing too.
class TextField : public Widget, public TextInputTarget {
public:
    static std::shared_ptr<TextField> create();
    static std::shared_ptr<TextField> create(const std::string& placeholder, const std::string& fontName,
                                             float fontSize);

    void setString(const std::string& text) { text_ = text; }
    const std::string& getString() const { return text_; }
    void setPlaceHolder(const std::string& text) { placeholder_ = text; }
    const std::string& getPlaceHolder() const { return placeholder_; }
    void setFontName(const std::string& name) { fontName_ = name; }
    const std::string& getFontName() const { return fontName_; }
    void setFontSize(float size) { fontSize_ = size; }
    float getFontSize() const { return fontSize_; }
    void setTextColor(Color4B color) { textColor_ = color; }
    Color4B getTextColor() const { return textColor_; }
    void setPlaceHolderColor(Color4B color) { placeholderColor_ = color; }
    Color4B getPlaceHolderColor() const { return placeholderColor_; }
    void setTextHorizontalAlignment(TextHAlignment align) { hAlign_ = align; }
    TextHAlignment getTextHorizontalAlignment() const { return hAlign_; }
    void setTextVerticalAlignment(TextVAlignment align) { vAlign_ = align; }
    TextVAlignment getTextVerticalAlignment() const { return vAlign_; }

    void setMaxLengthEnabled(bool enabled) { maxLengthEnabled_ = enabled; }
    bool isMaxLengthEnabled() const { return maxLengthEnabled_; }
    void setMaxLength(int length) { maxLength_ = length; }
    int getMaxLength() const { return maxLength_; }

    void setPasswordEnabled(bool enabled) { password_ = enabled; }
    bool isPasswordEnabled() const { return password_; }
    void setPasswordStyleText(const std::string& text) { passwordStyle_ = text; }
    const std::string& getPasswordStyleText() const { return passwordStyle_; }

    // Keyboard editing (see above).
    void beginEditing();
    void endEditing() override;
    bool isEditing() const { return focus_.held(); }
    void insertText(const std::string& utf8) override;
    void editKey(EditKey key) override;

    void setEnabled(bool enabled) override;

protected:
    void onReleasedInside() override;
    void onExit() override;
    Ptr cloneSelf() const override;

private:
    std::string text_;
    std::string placeholder_;
    std::string fontName_ = "Arial";
    float fontSize_ = 20;
    Color4B textColor_;
    Color4B placeholderColor_{166, 166, 166, 255};
    TextHAlignment hAlign_ = TextHAlignment::Left;
    TextVAlignment vAlign_ = TextVAlignment::Center;
    bool maxLengthEnabled_ = false;
    int maxLength_ = 0;
    bool password_ = false;
    std::string passwordStyle_ = "*";
    // Held while the field is being edited.
    TextEditFocus focus_;
};

} // namespace engine
