#pragma once
// What a screen reader reads of a one-line text box: the whole text as one run of no attributes,
// since Orca leaves out the last character of Qt's empty run at each offset (Qt, Orca;
// docs/screen-reader.md); otherwise as the toolkit's interface answers.
class QLineEdit;

namespace chromvis {

// Replaces the toolkit's interface of `box` by this one.
void UseTextBoxInterface(QLineEdit* box);

}  // namespace chromvis
