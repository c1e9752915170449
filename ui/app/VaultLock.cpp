#include "ui/app/VaultLock.h"

#include "app/OpenHandOver.h"
#include "app/SettingsStore.h"
#include "messaging/ThreadSend.h"
#include "platform/ScreenSaverSignals.h"
#include "platform/StackScrub.h"
#include "ui/app/App.h"
#include "ui/common/OpenInProgress.h"
#include "ui/main/Frame.h"
#include "ui/open/SecretText.h"

#include <wx/menu.h>

const wxString VaultLock::LockedKey = wxS("locked");
const wxString VaultLock::IdleMinutesKey = wxS("autolockminutes");

namespace {

struct IdleChoice {
    int menuId;
    int minutes;
};

const IdleChoice IdleChoices[] = {
    {FBframe::ID_LOCK_AFTER_5_MINUTES, 5},
    {FBframe::ID_LOCK_AFTER_15_MINUTES, 15},
    {FBframe::ID_LOCK_AFTER_1_HOUR, 60},
    {FBframe::ID_LOCK_NEVER, 0},
};

// How often a waiting lock looks whether the boxes have closed.
constexpr int DialogsClosingStepMs = 20;

const IdleChoice* ChoiceOfMinutes(int minutes)
{
    for (const IdleChoice& choice : IdleChoices) {
        if (choice.minutes == minutes)
            return &choice;
    }
    return nullptr;
}

}  // namespace

VaultLock::VaultLock(App& app) : m_app(app), m_idle([this] { OnIdle(); })
{
    m_dialogsClosing.Bind(wxEVT_TIMER, &VaultLock::OnDialogsClosing, this);
    long minutes = DefaultIdleMinutes;
    const wxString saved = m_app.settings ? m_app.settings->GetSetting(IdleMinutesKey) : wxString();
    if (saved.empty() || !saved.ToLong(&minutes) || !ChoiceOfMinutes(static_cast<int>(minutes)))
        minutes = DefaultIdleMinutes;
    ApplyIdleMinutes(static_cast<int>(minutes));
    m_sessionSignals = std::make_unique<ScreenSaverSignals>([this] { OnSessionLocked(); });
}

VaultLock::~VaultLock()
{
    m_sessionSignals.reset();
    m_dialogsClosing.Stop();
    m_dialogsClosing.Unbind(wxEVT_TIMER, &VaultLock::OnDialogsClosing, this);
}

int VaultLock::SessionSubscriptions() const
{
    return m_sessionSignals ? m_sessionSignals->Subscriptions() : 0;
}

bool VaultLock::VaultShown() const
{
    return m_app.frame && (m_app.frame->Vault() || m_app.properties.HasString(wxS("keyhex")));
}

bool VaultLock::OpenRunning() const
{
    const auto* open = dynamic_cast<const OpenInProgress*>(m_app.frameopen);
    return open && open->OpenRunning();
}

void VaultLock::Lock()
{
    if (m_locking || !(VaultShown() || OpenRunning()))
        return;
    m_locking = true;
    if (m_app.threadSend)
        m_app.threadSend->CancelRequests();
    wxTimerEvent now(m_dialogsClosing);
    OnDialogsClosing(now);
}

// A box or chooser closes only when its own loop runs again, after this
// returns; the lock completes once every call that showed one has returned.
// Only then may the windows they belong to go.
void VaultLock::OnDialogsClosing(wxTimerEvent&)
{
    if (m_modalWindows.AnyShown()) {
        m_modalWindows.CloseInnermost();
        m_dialogsClosing.StartOnce(DialogsClosingStepMs);
        return;
    }
    Complete();
}

void VaultLock::Complete()
{
    m_locking = false;
    if (!VaultShown())
        RememberCancelledOpen();
    CloseVaultWindows();
    WipeAll();
    ShowOpenWindow();
    m_idle.Restart();
}

void VaultLock::CloseVaultWindows()
{
    for (wxFrame** slot : {&m_app.frameopen, &m_app.frameexport, &m_app.framefeedback}) {
        if (*slot) {
            m_app.CloseChildWindow(*slot);
            *slot = nullptr;
        }
    }
    // Each window's hold on the progress window ended with it.
}

// With no vault shown there is no locked vault to name: the open window that
// comes back shows what the cancelled open was given.
void VaultLock::RememberCancelledOpen()
{
    if (auto* open = dynamic_cast<OpenInProgress*>(m_app.frameopen))
        open->RememberForUnlock();
}

void VaultLock::ForgetShownVault()
{
    if (m_app.frame)
        m_app.frame->ForgetVault();
    m_app.properties.Wipe(wxS("keyhex"));
    m_app.ClearClipboardIfOurs();
    WipeText(m_app.lastCopiedText);
}

void VaultLock::WipeAll()
{
    ForgetShownVault();
    WipeSecrets();
    StackScrub::Below(StackScrub::MainThreadBytes);
}

// The properties that hold the key, the master password's derivations, the
// encrypted vault, or what an open in progress keeps.
void VaultLock::WipeSecrets()
{
    OpenHandOver(m_app.properties).Discard();
    m_app.properties.Wipe(OpenHandOver::EncryptedDataKey);
    m_app.properties.Wipe(OpenHandOver::EncryptedDataTypeKey);
}

void VaultLock::ShowOpenWindow()
{
    if (!m_app.frame)
        return;
    m_app.properties.SetString(LockedKey, wxS("1"));
    m_app.frame->DeliverOpenCommand();
    if (!m_app.frameopen)
        m_app.properties.Wipe(LockedKey);
}

void VaultLock::OnIdle()
{
    // An export or a fetch runs under the progress window; it is not
    // interrupted, and the lock follows when it is done.
    if (m_locking || m_app.frameprogress || !VaultShown())
        return;
    Lock();
}

void VaultLock::OnSessionLocked()
{
    Lock();
}

void VaultLock::ChooseIdle(int menuId)
{
    for (const IdleChoice& choice : IdleChoices) {
        if (choice.menuId != menuId)
            continue;
        if (m_app.settings) {
            m_app.settings->RemoveSetting(IdleMinutesKey, SettingsStore::AllValues);
            m_app.settings->AddSetting(wxString::Format(wxS("%d"), choice.minutes), IdleMinutesKey);
            m_app.settings->SaveSettings();
        }
        ApplyIdleMinutes(choice.minutes);
        return;
    }
}

void VaultLock::ApplyIdleMinutes(int minutes)
{
    m_idleMinutes = minutes;
    m_idle.SetLimit(std::chrono::minutes(minutes));
    const IdleChoice* choice = ChoiceOfMinutes(minutes);
    if (m_app.frame && choice)
        m_app.frame->GetMenuBar()->Check(choice->menuId, true);
}
