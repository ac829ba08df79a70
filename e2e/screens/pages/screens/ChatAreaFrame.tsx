// The conversation view as the screens mount it: one channel in a box of a
// given size, inside the app context the screen built, with callbacks that
// do nothing unless the screen hands its own.
import type { AppContext } from "../../../../web/app/appContext";
import { AppContextProvider } from "../../../../web/app/appContext";
import { ChatArea, type ChatAreaProps } from "../../../../web/conversation/ChatArea";
import type { Channel, User } from "../../../../web/server/records";

const PERSONAL_TENANT = "00000000-0000-0000-0000-000000000001";

export interface ChatAreaFrameProps extends Partial<ChatAreaProps> {
  app: AppContext;
  channel: Channel;
  currentUser: User;
  width: number;
  height: number;
}

export function ChatAreaFrame({ app, width, height, ...props }: ChatAreaFrameProps) {
  return (
    <AppContextProvider value={app}>
      <style>{`.chat-screen { display: flex; width: ${width}px; height: ${height}px; }`}</style>
      <div className="chat-screen">
        <ChatArea
          currentTenantId={PERSONAL_TENANT}
          isNarrow={false}
          onBack={() => {}}
          onLeaveChannel={() => {}}
          onJoinMeeting={() => {}}
          onCreateWorkspace={() => {}}
          jumpToMessageId={null}
          onJumpConsumed={() => {}}
          {...props}
        />
      </div>
    </AppContextProvider>
  );
}
