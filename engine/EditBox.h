#pragma once

#include "engine/TextEditing.h"
#include "engine/Widget.h"

#include <functional>

namespace engine {

// A one-box text input of a fixed size on a nine-slice background. The input mode is only the
// keyboard kind to ask for: it filters nothing (callers validate what was typed). The input flag masks
// the shown text (password) or not; switching it keeps the text. setText sets the text as it stands.
//
// typeText() stands for the player typing a whole text at once: it cuts the text to the max length
// (in characters), makes it the box's text and reports Began, Changed, Ended, and Return when asked.
//
// Editing from a keyboard: a tap on the box (a release inside) starts editing it (Began) and gives it
// the text focus; typed text goes to its end (Changed; the max length holds), backspace takes off the
// last character (Changed), enter ends editing (Ended, then Return), and so does a touch that begins
// outside the box (Ended). One box edits at a time. A box that leaves the scene or is disabled stops
// editing (disabling reports Ended; leaving reports nothing). A box that is not enabled takes no
// typing. Touch is on.
class EditBox : public Widget, public TextInputTarget {
public:
    enum class InputMode { Any, EmailAddress, Numeric, PhoneNumber, Decimal, SingleLine };
    enum class InputFlag { Plain, Password };
    enum class EventType { Began, Changed, Ended, Return };
    using Callback = std::function<void(EventType type, EditBox* sender)>;

    static std::shared_ptr<EditBox> create(Size size, const std::string& background = {},
                                           ImageSource source = ImageSource::File);

    EditBox();

    // Nine-slice: it takes the box's size.
    void setBackgroundImage(const std::string& name, ImageSource source = ImageSource::File);
    const WidgetImage& getBackgroundImage() const { return background_; }

    void setText(const std::string& text) { text_ = text; }
    const std::string& getText() const { return text_; }
    // What the box shows: the text, masked one mark per character for a password, or the placeholder
    // when the text is empty.
    std::string getDisplayedText() const;
    bool isShowingPlaceholder() const { return text_.empty(); }

    void setFontName(const std::string& name) { fontName_ = name; }
    const std::string& getFontName() const { return fontName_; }
    void setFontSize(float size) { fontSize_ = size; }
    float getFontSize() const { return fontSize_; }
    void setFontColor(Color4B color) { fontColor_ = color; }
    void setFontColor(Color3B color) { fontColor_ = {color, 255}; }
    Color4B getFontColor() const { return fontColor_; }

    void setPlaceHolder(const std::string& text) { placeholder_ = text; }
    const std::string& getPlaceHolder() const { return placeholder_; }
    void setPlaceholderFontName(const std::string& name) { placeholderFontName_ = name; }
    const std::string& getPlaceholderFontName() const { return placeholderFontName_; }
    void setPlaceholderFontSize(float size) { placeholderFontSize_ = size; }
    float getPlaceholderFontSize() const { return placeholderFontSize_; }
    void setPlaceholderFontColor(Color4B color) { placeholderColor_ = color; }
    void setPlaceholderFontColor(Color3B color) { placeholderColor_ = {color, 255}; }
    Color4B getPlaceholderFontColor() const { return placeholderColor_; }

    // In characters; 0 or less: no limit.
    void setMaxLength(int length) { maxLength_ = length; }
    int getMaxLength() const { return maxLength_; }

    void setInputMode(InputMode mode) { inputMode_ = mode; }
    InputMode getInputMode() const { return inputMode_; }
    void setInputFlag(InputFlag flag) { inputFlag_ = flag; }
    InputFlag getInputFlag() const { return inputFlag_; }

    // One handler; a new one replaces the old. Called guarded.
    void setEventHandler(Callback callback) { callback_ = std::move(callback); }

    // The player types `text` into the box (see above).
    void typeText(const std::string& text, bool pressReturn = false);

    // Keyboard editing (see above).
    void beginEditing();
    void endEditing() override;
    bool isEditing() const;
    void insertText(const std::string& utf8) override;
    void editKey(EditKey key) override;

    void setEnabled(bool enabled) override;

protected:
    bool keepsOwnSize() const override { return true; }
    void onReleasedInside() override;
    void onExit() override;
    Ptr cloneSelf() const override;

private:
    void emit(EventType type);

    WidgetImage background_;
    std::string text_;
    std::string fontName_ = "Arial";
    float fontSize_ = 20;
    Color4B fontColor_;
    std::string placeholder_;
    std::string placeholderFontName_ = "Arial";
    float placeholderFontSize_ = 20;
    Color4B placeholderColor_{166, 166, 166, 255};
    int maxLength_ = 0;
    InputMode inputMode_ = InputMode::SingleLine;
    InputFlag inputFlag_ = InputFlag::Plain;
    Callback callback_;
    // Held while the box is being edited.
    TextEditFocus focus_;
};

} // namespace engine
