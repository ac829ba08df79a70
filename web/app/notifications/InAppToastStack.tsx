// The root's toasts, stacked in the top right corner, oldest first.
import type { ToastItem } from "../appContext";
import { InAppToast } from "./InAppToast";
import "./InAppToast.css";

export interface InAppToastStackProps {
  items: ToastItem[];
  onClose: (id: string) => void;
}

export function InAppToastStack({ items, onClose }: InAppToastStackProps) {
  if (items.length === 0) return null;
  return (
    <div className="in-app-toast-stack">
      {items.map((item) => (
        <InAppToast key={item.id} item={item} onClose={onClose} />
      ))}
    </div>
  );
}
