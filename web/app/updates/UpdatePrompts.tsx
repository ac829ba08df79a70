// The update prompts, above everything on the page: the forced one, which
// nothing closes, and the optional one, which "Later" or a click beside it
// closes for this session. Both turn into the progress block while the
// update installs.
import { useTranslation } from "react-i18next";
import { closeOnBackdropPress } from "../../widgets/backdrop";
import { useStore } from "../../widgets/createStore";
import { useEscapeClose } from "../../widgets/escapeStack";
import { useApp, type UpdateInfo } from "../appContext";
import { installUpdate } from "./installUpdate";
import { postponeVersion } from "./updateMemory";
import "./UpdatePrompts.css";

function UpdateProgress({ progress }: { progress: number }) {
  const { t } = useTranslation();
  const percent = Math.round(progress * 100);
  return (
    <div className="update-progress">
      <div className="update-progress-track">
        <div className="update-progress-bar" style={{ width: `${percent}%` }} />
      </div>
      <div className="update-progress-text">
        {progress > 0 ? t("app.downloadingPercent", { percent }) : t("common.preparingUpdate")}
      </div>
    </div>
  );
}

interface PromptProps {
  info: UpdateInfo;
  installing: boolean;
  progress: number;
  installable: boolean;
  onInstall: () => void;
}

function Message({ info, fallbackKey }: { info: UpdateInfo; fallbackKey: string }) {
  const { t } = useTranslation();
  const message = info.updateMessage?.trim() ?? "";
  return <p className="update-modal-message">{message === "" ? t(fallbackKey, { version: info.version }) : message}</p>;
}

function InstallButton({ installable, onInstall }: Pick<PromptProps, "installable" | "onInstall">) {
  const { t } = useTranslation();
  return (
    <button type="button" className="update-btn" onClick={onInstall}>
      {installable ? t("common.installNow") : t("app.download")}
    </button>
  );
}

function ForcedPrompt({ info, installing, progress, installable, onInstall }: PromptProps) {
  const { t } = useTranslation();
  // Escape belongs to the topmost dialog, and that is this one: it must not
  // close a dialog hidden underneath, nor this one.
  useEscapeClose(() => {});
  return (
    <div className="update-modal-overlay">
      <div className="update-modal" role="alertdialog" aria-modal="true" aria-labelledby="update-modal-title">
        <h3 id="update-modal-title" className="update-modal-title">
          {t("app.updateRequired")}
        </h3>
        <Message info={info} fallbackKey="app.forceUpdateMessage" />
        {installing ? (
          <UpdateProgress progress={progress} />
        ) : (
          <InstallButton installable={installable} onInstall={onInstall} />
        )}
      </div>
    </div>
  );
}

function OptionalPrompt({
  info,
  installing,
  progress,
  installable,
  onInstall,
  onLater,
}: PromptProps & { onLater: () => void }) {
  const { t } = useTranslation();
  const dismiss = () => {
    if (!installing) onLater();
  };
  useEscapeClose(dismiss);
  return (
    <div className="update-modal-overlay" onMouseDown={closeOnBackdropPress(dismiss)}>
      <div className="update-modal" role="dialog" aria-modal="true" aria-labelledby="update-modal-title">
        <h3 id="update-modal-title" className="update-modal-title">
          {t("app.newVersionTitle")}
        </h3>
        <Message info={info} fallbackKey="app.optionalUpdateMessage" />
        {installing ? (
          <UpdateProgress progress={progress} />
        ) : (
          <div className="update-modal-buttons">
            <button type="button" className="update-btn-secondary" onClick={onLater}>
              {t("app.later")}
            </button>
            <InstallButton installable={installable} onInstall={onInstall} />
          </div>
        )}
      </div>
    </div>
  );
}

export function UpdatePrompts() {
  const app = useApp();
  const { forced, optional, installing, progress, installable } = useStore(app.stores.update);
  const info = forced ?? optional;
  if (info === null) return null;
  const common = {
    info,
    installing,
    progress,
    installable,
    onInstall: () => void installUpdate(app, info.updateUrl),
  };
  if (forced !== null) return <ForcedPrompt {...common} />;
  const later = () => {
    postponeVersion(info.version);
    app.stores.update.update({ optional: null });
  };
  return <OptionalPrompt {...common} onLater={later} />;
}
