// The foot of a dialog that makes or fills a room from picked people: the
// full-room hint when the server refused for the room's cap, then the one
// button, disabled while nobody is picked or the request is out.
import type { ChannelFullInfo } from "./channelFull";
import { ChannelFullNotice } from "./ChannelFullNotice";

export interface PickerFooterProps {
  fullInfo: ChannelFullInfo | null;
  /** Offered in the full-room hint; closes this dialog first. */
  onCreateWorkspace?: () => void;
  onClose: () => void;
  busy: boolean;
  pickedCount: number;
  label: string;
  busyLabel: string;
  onSubmit: () => void;
}

export function PickerFooter({
  fullInfo,
  onCreateWorkspace,
  onClose,
  busy,
  pickedCount,
  label,
  busyLabel,
  onSubmit,
}: PickerFooterProps) {
  return (
    <>
      {fullInfo !== null && (
        <ChannelFullNotice
          info={fullInfo}
          onCreateWorkspace={
            onCreateWorkspace === undefined
              ? undefined
              : () => {
                  onClose();
                  onCreateWorkspace();
                }
          }
        />
      )}
      <button type="button" className="modal-create-btn" disabled={busy || pickedCount === 0} onClick={onSubmit}>
        {busy ? busyLabel : label}
      </button>
    </>
  );
}
