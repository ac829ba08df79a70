// The document's and the window's title name the signed-in user.
import { useEffect } from "react";
import type { User } from "../server/records";

export function windowTitleFor(user: User | null): string {
  return user === null ? "Halvoren" : `Halvoren @ ${user.nickname}`;
}

export function useWindowTitle(user: User | null): void {
  const title = windowTitleFor(user);
  useEffect(() => {
    document.title = title;
    void import("../shell/window")
      .then(({ getCurrentWindow }) => getCurrentWindow().setTitle(title))
      .catch(() => {
        // Outside the shell, or the window is gone: the document title is enough.
      });
  }, [title]);
}
