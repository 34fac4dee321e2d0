#pragma once
// What a screen reader reads of a one-line text box. The toolkit's own interface reports
// the text's attributes as empty runs, one at each offset, and Orca, reading a line run by
// run, then leaves out its last character ("#00000" for "#000000", "25" for "255"). This one
// reports the whole text as one run of no attributes, and otherwise answers as the toolkit's.
class QLineEdit;

namespace chromvis {

// Replaces the toolkit's interface of `box` by this one.
void UseTextBoxInterface(QLineEdit* box);

}  // namespace chromvis
