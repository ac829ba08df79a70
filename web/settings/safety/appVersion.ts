// The program's version as the server's feedback calls want it: the
// desktop shell's version followed by " Desktop".
import { useEffect, useState } from "react";

import type { DesktopAppVersion } from "../../server/rpcCatalogue";
import { getVersion } from "../../shell/app";
import { isInsideShell } from "../../shell/core";

/** `version` + " Desktop"; `unknown` stands in while the version is not known. */
export function desktopVersion(version: string | null, unknown: string): DesktopAppVersion {
  return `${version ?? unknown} Desktop`;
}

/** The shell's version once it answered; null outside the shell or when it cannot tell. */
export function useShellVersion(): string | null {
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    if (!isInsideShell()) return;
    let current = true;
    getVersion()
      .then((answer) => {
        if (current) setVersion(answer);
      })
      .catch((error: unknown) => console.warn("[App] the version could not be read:", error));
    return () => {
      current = false;
    };
  }, []);
  return version;
}
