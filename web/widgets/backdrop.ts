import type { MouseEvent } from "react";

/**
 * The mouse-down handler of a dialog backdrop: a press that starts on the
 * backdrop itself closes the dialog; one that starts inside the box does
 * not, even when the button is released over the backdrop.
 */
export function closeOnBackdropPress(onClose: () => void): (event: MouseEvent<HTMLElement>) => void {
  return (event) => {
    if (event.target === event.currentTarget) onClose();
  };
}
