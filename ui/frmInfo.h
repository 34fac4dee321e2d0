#pragma once
// The About window: the program's name, version and makers, two links to the makers' web
// page, the user and the computer as the system knows them, and "Mehr" with the help's
// About and copyright topics. Every opening is a fresh window that reads the facts again.
#include "platform/ControlEvents.h"
#include "platform/sysinfo/AboutFacts.h"

#include <QDialog>
#include <QLocale>
#include <functional>

class QDrag;
class QFrame;
class QLabel;
class QPushButton;

namespace chromvis {

class HelpService;

class frmInfo : public QDialog, private AboutCaptions {
public:
    // Loads the window over `owner`; show it with exec(). `locale` groups the memory figure.
    frmInfo(QWidget* owner, HelpService& help, SystemFactsStore& store, MemoryStatus& memory,
            QLocale locale = QLocale::system());
    ~frmInfo() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    enum class LinkLook { Normal, Hover, Pressed };

    void CreateControls();
    void ConnectHandlers();
    void Form_Load(SystemFactsStore& store, MemoryStatus& memory, const QLocale& locale);
    void Form_MouseMove(const MouseArgs&);
    void lblUser_MouseMove(const MouseArgs&);
    void lblAutor_MouseMove(const MouseArgs&);
    void lblBenutzername_MouseMove(const MouseArgs&);
    void lblCopyright_MouseMove(const MouseArgs&);
    void lblProduktion_MouseMove(const MouseArgs&);
    void lblProduktion_MouseDown(const MouseArgs&);
    void lblProduktion_MouseUp(const MouseArgs&);
    void lblProduktion_Click();
    void lblAuftrag_MouseMove(const MouseArgs&);
    void lblAuftrag_MouseDown(const MouseArgs&);
    void lblAuftrag_MouseUp(const MouseArgs&);
    void lblAuftrag_Click();
    void cmdOK_Click();
    void cmdMehrInfo_Click();
    void mnuAbout_App_Click();
    void mnuAbout_License_Click();

    void BothLinksNormal();
    void DescribeFactsToOK();
    static void SetLinkLook(QLabel* link, LinkLook look);
    static void SetFactCaption(QLabel* label, const QString& text);

    // AboutCaptions
    void SetOsCaption(const QString& text) override;
    void SetOwnerCaption(const QString& text) override;
    void SetCompanyCaption(const QString& text) override;
    void SetMemoryCaption(const QString& text) override;

    HelpService& m_help;

    QLabel* imgIcon = nullptr;
    QLabel* lblTitel = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblCopyright = nullptr;
    QLabel* lblAutor = nullptr;
    QLabel* lblProduktion = nullptr;
    QLabel* lblAuftrag = nullptr;
    QLabel* lblUser = nullptr;
    QLabel* lblBenutzername = nullptr;
    QLabel* lblBenutzerfirma = nullptr;
    QFrame* fratrenn = nullptr;
    QLabel* lblOS = nullptr;
    QLabel* lblAvailRamL = nullptr;
    QLabel* lblTotalPhys = nullptr;
    QPushButton* cmdMehrInfo = nullptr;
    QPushButton* cmdOK = nullptr;
};

}  // namespace chromvis
