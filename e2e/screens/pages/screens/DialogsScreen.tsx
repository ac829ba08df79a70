// A settings dialog that keeps redrawing (as when data arrives), a rename
// prompt opened from it and a confirmation opened from the prompt: three
// stacked dialogs for the Escape order.
import { useEffect, useState } from "react";

import "../../../../web/styles/dialogs.css";
import { closeOnBackdropPress } from "../../../../web/widgets/backdrop";
import { ConfirmModal } from "../../../../web/widgets/ConfirmModal";
import { useEscapeClose } from "../../../../web/widgets/escapeStack";
import { PromptModal } from "../../../../web/widgets/PromptModal";
import { logEvent } from "../screenHooks";

function SettingsDialog({ onClose, onRename }: { onClose: () => void; onRename: () => void }) {
  const [tick, setTick] = useState(0);
  useEffect(() => {
    const timer = setInterval(() => setTick((n) => n + 1), 30);
    return () => clearInterval(timer);
  }, []);
  // A new close operation on every redraw.
  useEscapeClose(() => onClose());
  return (
    <div className="modal-overlay" onMouseDown={closeOnBackdropPress(onClose)}>
      <div className="modal-content settings-dialog">
        <div className="modal-header">
          <h3>Settings</h3>
          <button type="button" className="modal-close" onClick={onClose}>
            ✕
          </button>
        </div>
        <div className="modal-body">
          <p className="settings-tick">{tick}</p>
          <button type="button" className="modal-btn primary rename" onClick={onRename}>
            Rename
          </button>
        </div>
      </div>
    </div>
  );
}

export function DialogsScreen() {
  const [settings, setSettings] = useState(false);
  const [prompt, setPrompt] = useState(false);
  const [confirming, setConfirming] = useState<string | null>(null);
  return (
    <>
      <button type="button" className="open-settings" onClick={() => setSettings(true)}>
        Open settings
      </button>
      {settings && (
        <SettingsDialog
          onClose={() => {
            logEvent("closed:settings");
            setSettings(false);
          }}
          onRename={() => setPrompt(true)}
        />
      )}
      {prompt && (
        <PromptModal
          title="Rename"
          placeholder="Name"
          onSubmit={(text) => setConfirming(text)}
          onClose={() => {
            logEvent("closed:prompt");
            setPrompt(false);
          }}
        />
      )}
      {confirming !== null && (
        <ConfirmModal
          message={`Rename to ${confirming}?`}
          onConfirm={() => logEvent(`confirmed:${confirming}`)}
          onClose={() => {
            logEvent("closed:confirm");
            setConfirming(null);
          }}
        />
      )}
    </>
  );
}
