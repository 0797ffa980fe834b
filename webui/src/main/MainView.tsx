import { PetOnboardingDialog } from '../settings/PetOnboardingDialog';
import { PetSettingsPanel } from '../settings/PetSettingsPanel';
import '../styles/mainView.css';
import '../styles/settings.css';
import { GuestPage } from './GuestPage';
import { SignInDialog } from './SignInDialog';
import { useMainView } from './useMainView';
import { usePublicLookup } from './usePublicLookup';
import { WorkspaceHandoff } from './WorkspaceHandoff';

/** The main window's local page (view "main"). */
export function MainView() {
  const view = useMainView();
  const lookup = usePublicLookup();

  if (view.loading) {
    return (
      <main className="main-app main-app--centered">
        <p className="main-loading">正在打开 Veltrix…</p>
      </main>
    );
  }

  if (view.status.authenticated) return <WorkspaceHandoff error={view.handoffError} onRetry={view.retry} />;

  return (
    <>
      <GuestPage
        petEnabled={view.activation === 'enabled'}
        lookup={lookup}
        onOpenSettings={() => view.setSettingsOpen(true)}
        onShowPet={() => void view.switchPet(true)}
        onOpenSignIn={() => view.setLoginOpen(true)}
      />
      {view.loginOpen && (
        <SignInDialog
          email={view.email}
          password={view.password}
          signingIn={view.signingIn}
          error={view.loginError}
          onEmailChange={view.setEmail}
          onPasswordChange={view.setPassword}
          onSubmit={(event) => void view.submitSignIn(event)}
          onGoogle={() => void view.startGoogle()}
          onAccountLink={view.openAccount}
          onClose={() => view.setLoginOpen(false)}
        />
      )}
      {view.settingsOpen && (
        <PetSettingsPanel
          enabled={view.activation === 'enabled'}
          petId={view.petId}
          scale={view.scale}
          onEnabledChange={(on) => void view.switchPet(on)}
          onChange={view.changePreferences}
          onClose={() => view.setSettingsOpen(false)}
        />
      )}
      {view.onboardingOpen && <PetOnboardingDialog onEnable={() => void view.switchPet(true)} onNotNow={() => void view.switchPet(false)} />}
    </>
  );
}
