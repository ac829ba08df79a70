// A list of reasons to pick one of: each a bordered option with a dot,
// under a title and above a footer line. Used by the account deletion and
// the phone help form.
import type { ReactNode } from "react";

export interface ReasonOption<C extends string> {
  code: C;
  label: string;
}

export interface ReasonListProps<C extends string> {
  title?: string;
  footer?: ReactNode;
  options: readonly ReasonOption<C>[];
  selected: C | null;
  onSelect: (code: C) => void;
  /** Shown below the options (a text area for "other"). */
  children?: ReactNode;
}

export function ReasonList<C extends string>({
  title,
  footer,
  options,
  selected,
  onSelect,
  children,
}: ReasonListProps<C>) {
  return (
    <div className="delete-reason">
      {title !== undefined && <div className="delete-reason-title">{title}</div>}
      {options.map(({ code, label }) => (
        <button
          key={code}
          type="button"
          className={selected === code ? "delete-reason-option selected" : "delete-reason-option"}
          data-code={code}
          aria-pressed={selected === code}
          onClick={() => onSelect(code)}
        >
          <span className="delete-reason-dot" />
          <span>{label}</span>
        </button>
      ))}
      {children}
      {footer !== undefined && <div className="delete-reason-footer">{footer}</div>}
    </div>
  );
}
