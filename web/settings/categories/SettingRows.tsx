// The rows every category is made of: a switch with its description line,
// a navigation row ending in an arrow, and a read-only value row.
import type { ReactNode } from "react";

export interface ToggleRowProps {
  label: ReactNode;
  description?: ReactNode;
  checked: boolean;
  disabled?: boolean;
  onChange: (on: boolean) => void;
}

export function ToggleRow({ label, description, checked, disabled = false, onChange }: ToggleRowProps) {
  return (
    <label className={disabled ? "settings-toggle-row disabled" : "settings-toggle-row"}>
      <span className="settings-toggle-text">
        <span className="settings-toggle-label">{label}</span>
        {description !== undefined && <span className="settings-dev-desc">{description}</span>}
      </span>
      <span className="toggle-switch">
        <input
          type="checkbox"
          checked={checked}
          disabled={disabled}
          onChange={(event) => onChange(event.target.checked)}
        />
        <span className="toggle-slider" />
      </span>
    </label>
  );
}

export interface ActionRowProps {
  label: ReactNode;
  /** A value or a small line shown before the arrow. */
  detail?: ReactNode;
  title?: string;
  danger?: boolean;
  onClick: () => void;
}

export function ActionRow({ label, detail, title, danger = false, onClick }: ActionRowProps) {
  return (
    <button
      type="button"
      className={danger ? "settings-action-row danger" : "settings-action-row"}
      title={title}
      onClick={onClick}
    >
      <span className="settings-action-label">{label}</span>
      {detail !== undefined && <span className="settings-info-value">{detail}</span>}
      <span className="settings-action-arrow">›</span>
    </button>
  );
}

export function InfoRow({ label, value }: { label: ReactNode; value: ReactNode }) {
  return (
    <div className="settings-info-row">
      <span>{label}</span>
      <span className="settings-info-value">{value}</span>
    </div>
  );
}
