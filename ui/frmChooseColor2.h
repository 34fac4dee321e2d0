#pragma once
// The palette window: the 216 web-safe colors as a grid; a release over it picks the color
// under the pointer into the main window, "Abbrechen" closes it without a change.
#include "platform/ControlEvents.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace chromvis {

class frmHaupt;
class PictureBox;

class frmChooseColor2 : public QDialog {
public:
    // Loads the window over `owner`; show it with exec().
    explicit frmChooseColor2(frmHaupt& owner);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls();
    void ConnectHandlers();
    void Form_Load();
    void ClearCancelUnderline(const MouseArgs&);
    void lblCancel_MouseMove(const MouseArgs&);
    void lblCancel_MouseDown(const MouseArgs&);
    void lblCancel_MouseUp(const MouseArgs&);
    void lblCancel_Click();
    void picColor_MouseUp(const MouseArgs& args);
    void DrawPalette();

    frmHaupt& m_owner;
    PictureBox* picLeiste = nullptr;
    QPushButton* cmdLeiste = nullptr;
    QLabel* imgRobots = nullptr;
    QLabel* lblCancel = nullptr;
    QLabel* imgTop = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* imgLogo = nullptr;
    QLabel* lblNote = nullptr;
    PictureBox* picColor = nullptr;
};

}  // namespace chromvis
