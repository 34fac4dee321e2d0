#pragma once
// A one-line text box whose typed characters pass a key filter first, and whose length
// limit holds for what the user types or pastes but not for text the program sets.
#include <QLineEdit>
#include <cstdint>
#include <functional>

namespace chromvis {

class TextBox : public QLineEdit {
public:
    // Gets each typed character code; may replace it, or refuse it by setting 0.
    // Backspace arrives as 8, Enter as 13, Escape as 27; editing commands (Ctrl+C, Ctrl+V,
    // arrows, Delete, Home, End, ...) are no typed characters and pass by it.
    using KeyPressHandler = std::function<void(std::int16_t& keyAscii)>;

    explicit TextBox(QWidget* parent);

    void SetMaxLength(int limit);
    void SetKeyPressHandler(KeyPressHandler handler) { m_keyPress = std::move(handler); }

    // Sets the text whole, even past the limit; a changed text emits textChanged before
    // this returns, an unchanged one nothing.
    void SetTextFromProgram(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void RestoreLimitOnceShortEnough();
    // What a user's edit inserted, cut to the room the limit leaves beside what it kept.
    void LimitInsertion(QString& text, int& cursor) const;

    int m_limit = 32767;
    KeyPressHandler m_keyPress;
    bool m_settingFromProgram = false;
    QString m_textBefore;  // the text before the edit under way
};

}  // namespace chromvis
