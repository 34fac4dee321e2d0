#pragma once
// The main window: the boxes for the three components and the HTML code, the two conversion
// buttons, the preview and the side bar. The program runs while it is open.
#include "core/ColorLogic.h"
#include "core/WindowOps.h"
#include "platform/ControlEvents.h"

#include <QWidget>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;

namespace chromvis {

class DescribedResult;
class HelpService;
class KeyPreview;
class PictureBox;
class TextBox;
class WhenActive;

class frmHaupt : public QWidget, private WindowOps {
public:
    // How the side bar's windows are shown: modal, returning once they are unloaded.
    struct ModalWindows {
        std::function<void(frmHaupt&)> chooseColor;
        std::function<void(frmHaupt&)> info;
    };

    frmHaupt(HelpService& help, ModalWindows modalWindows);
    ~frmHaupt() override;

    // Builds the HTML code from the stored components; the palette window calls it after a pick.
    void GetHtmlCode();
    void cmdGetRGB_Click();

    // The color logic behind this window's boxes; the palette window writes through it.
    ColorLogic& Logic() { return m_logic; }

    // Writes the palette's color under (x, y), twips relative to its grid, as the result of a
    // pick; the palette window calls it.
    void PickPaletteColor(double x, double y);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void ConnectHandlers();
    void Form_Load();
    void Form_KeyDown(int keyCode, int shift);
    void Form_MouseMove(const MouseArgs&);

    void lblChooseColor_Click();
    void lblHelp_Click();
    void lblInfo_Click();
    void SideBarLabel_MouseMove(QLabel* label);
    void SideBarLabel_MouseDown(QLabel* label);
    void SideBarLabel_MouseUp(QLabel* label);
    void HelpPopup_MouseDown(QWidget* control, const MouseArgs& args, int contextNumber);
    void cmdGetHTML_Click();
    void cmdExit_Click();
    void mnuHelp_Contents_Click();
    void mnuHelp_Support_Click();
    void mnuHelp_Faq_Click();
    void fraTrenn_MouseMove(int index, const MouseArgs&);
    // Tells a screen reader the current color as the result of a conversion or a pick.
    void TellColor();

    // Underlines `label` alone; nullptr clears all three.
    void UnderlineSideBarLabel(const QLabel* label);

    TextBox* TextBoxOf(Box box) const;

    // WindowOps
    std::string BoxText(Box box) const override;
    void SetBoxText(Box box, const std::string& text) override;
    void SetPreviewColor(std::int32_t colorValue) override;
    void SetFocus(Box box) override;
    void ShowMessage(const std::string& prompt, MessageStyle style, const std::string& title) override;
    void Beep() override;

    HelpService& m_help;
    ModalWindows m_modalWindows;
    ColorLogic m_logic;
    KeyPreview* m_keyPreview = nullptr;
    DescribedResult* m_result = nullptr;
    WhenActive* m_pickWhenActive = nullptr;

    PictureBox* picLeiste = nullptr;
    QPushButton* cmdLeiste = nullptr;
    QLabel* imgRobots = nullptr;
    QLabel* lblChooseColor = nullptr;
    QLabel* imgInfo = nullptr;
    QLabel* lblHelp = nullptr;
    QLabel* lblInfo = nullptr;
    PictureBox* picTitle = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* imgLogo = nullptr;
    QLabel* lblColorCodes = nullptr;
    QLabel* lblChosenColor = nullptr;
    QFrame* fraTrenn[2] = {nullptr, nullptr};
    QLabel* lblRGB_Wert = nullptr;
    TextBox* txtRed = nullptr;
    TextBox* txtGreen = nullptr;
    TextBox* txtBlue = nullptr;
    QLabel* lblRed = nullptr;
    QLabel* lblGreen = nullptr;
    QLabel* lblBlue = nullptr;
    QLabel* lblHTML_Code = nullptr;
    TextBox* txtHTML_Code = nullptr;
    QLabel* lblCalculate = nullptr;
    QPushButton* cmdGetHTML = nullptr;
    QPushButton* cmdGetRGB = nullptr;
    QPushButton* cmdExit = nullptr;
    PictureBox* picColor = nullptr;
};

}  // namespace chromvis
