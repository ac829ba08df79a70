// A text field with a code-point counter. Every edit is cut to the limit
// before it is stored, so the value never holds more than the server takes
// (an emoji of one code point counts once, though it is two UTF-16 units).
import { useId, type KeyboardEvent } from "react";

import { codePointLength, cutToCodePoints } from "../limits";

export interface CountedTextFieldProps {
  label: string;
  value: string;
  onChange: (value: string) => void;
  limit: number;
  placeholder?: string;
  /** A 3-row text area. */
  multiline?: boolean;
  autoFocus?: boolean;
  /** Single-line fields only: Enter outside an input-method composition. */
  onEnter?: () => void;
}

export function CountedTextField({
  label,
  value,
  onChange,
  limit,
  placeholder,
  multiline = false,
  autoFocus = false,
  onEnter,
}: CountedTextFieldProps) {
  const id = useId();
  const change = (text: string) => onChange(cutToCodePoints(text, limit));
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (onEnter === undefined || event.key !== "Enter" || event.nativeEvent.isComposing) return;
    event.preventDefault();
    onEnter();
  };
  return (
    <div className="oc-field">
      <div className="oc-field-head">
        <label htmlFor={id}>{label}</label>
        <span className="oc-counter">{`${codePointLength(value)}/${limit}`}</span>
      </div>
      {multiline ? (
        <textarea
          id={id}
          className="modal-input oc-input"
          rows={3}
          value={value}
          placeholder={placeholder}
          autoFocus={autoFocus}
          onChange={(event) => change(event.target.value)}
        />
      ) : (
        <input
          id={id}
          className="modal-input oc-input"
          type="text"
          value={value}
          placeholder={placeholder}
          autoFocus={autoFocus}
          onChange={(event) => change(event.target.value)}
          onKeyDown={onKeyDown}
        />
      )}
    </div>
  );
}
