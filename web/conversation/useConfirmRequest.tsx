// One confirmation at a time for the header and the info panel: a request
// names its texts and what runs once it is confirmed.
import { useCallback, useMemo, useState, type ReactNode } from "react";

import { ConfirmModal } from "../widgets/ConfirmModal";

export interface ConfirmRequest {
  title?: string;
  message: string;
  confirmLabel: string;
  danger: boolean;
  /** A tick box that must be ticked first. */
  requireCheck?: string;
  onConfirm: () => void;
}

export interface ConfirmLayer {
  ask: (request: ConfirmRequest) => void;
  layer: ReactNode;
}

export function useConfirmRequest(): ConfirmLayer {
  const [request, setRequest] = useState<ConfirmRequest | null>(null);
  const ask = useCallback((next: ConfirmRequest) => setRequest(next), []);
  const layer = useMemo(
    () =>
      request === null ? null : (
        <ConfirmModal
          title={request.title}
          message={request.message}
          confirmLabel={request.confirmLabel}
          danger={request.danger}
          requireCheck={request.requireCheck}
          onConfirm={request.onConfirm}
          onClose={() => setRequest(null)}
        />
      ),
    [request],
  );
  return { ask, layer };
}
