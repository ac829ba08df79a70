// Mounts the meeting screen while the root's meeting screen is open; the
// screen's close clears it.
import type { AppContext } from "../../app";
import type { User } from "../../server/records";
import { useStoreValue } from "../../widgets/createStore";
import { MeetingScreen } from "./MeetingScreen";

export function MeetingScreenHost({ app, user }: { app: AppContext; user: User }) {
  const open = useStoreValue(app.stores.view, (view) => view.meetingScreenOpen);
  if (!open) return null;
  return <MeetingScreen currentUser={user} onClose={() => app.stores.view.update({ meetingScreenOpen: false })} />;
}
