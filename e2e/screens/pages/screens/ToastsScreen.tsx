// The root's toast stack with a button that pushes numbered toasts; each
// toast's open action and every close are logged for the test.
import { useCallback, useRef, useState } from "react";

import type { ToastItem } from "../../../../web/app/appContext";
import { InAppToastStack, withToast, withoutToast } from "../../../../web/app/notifications";
import { logEvent } from "../screenHooks";

export function ToastsScreen() {
  const [items, setItems] = useState<ToastItem[]>([]);
  const pushed = useRef(0);
  // Stable, as the root's is: a new handler would restart every toast's timer.
  const onClose = useCallback((id: string) => {
    logEvent(`closed:${id}`);
    setItems((current) => withoutToast(current, id));
  }, []);
  const push = () => {
    const n = ++pushed.current;
    setItems((current) =>
      withToast(current, {
        id: `t-${n}`,
        title: `Toast ${n}`,
        body: `Body ${n}`,
        onOpen: () => logEvent(`open:t-${n}`),
      }),
    );
  };
  return (
    <>
      <button type="button" className="push-toast" onClick={push}>
        Push a toast
      </button>
      <InAppToastStack items={items} onClose={onClose} />
    </>
  );
}
