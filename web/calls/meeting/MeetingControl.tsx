// One round button of the meeting's control row, with its label under it.
import type { ReactNode } from "react";

export interface MeetingControlProps {
  label: string;
  on: boolean;
  danger?: boolean;
  onClick: () => void;
  icon: ReactNode;
}

export function MeetingControl({ label, on, danger = false, onClick, icon }: MeetingControlProps) {
  const look = danger ? "danger" : on ? "on" : "off";
  return (
    <div className="meeting-control">
      <button type="button" className={`meeting-control-button ${look}`} aria-label={label} onClick={onClick}>
        {icon}
      </button>
      <span className="meeting-control-label">{label}</span>
    </div>
  );
}
