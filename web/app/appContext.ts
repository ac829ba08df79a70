// The signed-in root's state, one store per concern, with the services and
// the seams that later areas fill. Every logic module of the app shell takes
// this context first; screens read the stores and call the same functions.
import { createContext, useContext } from "react";
import type { CallPeer } from "../conversation";
import type { PushFrame } from "../server/rpcCatalogue";
import type { Channel, Message, Tenant, User } from "../server/records";
import { createStore, type Store } from "../widgets/createStore";
import type { Services } from "./services";

export const PERSONAL_TENANT_ID = "00000000-0000-0000-0000-000000000001";
export const NARROW_LAYOUT_WIDTH = 600;

export type Tab = "chats" | "contacts" | "calls" | "public" | "openchat" | "settings";

/** The open-chat tab's selection: a joined room, a DM, or the preview of a room not joined. */
export interface OpenChatSelection {
  kind: "room" | "dm" | "preview";
  id: string;
}

export interface SessionState {
  /** The signed-in user; null while signed out. */
  user: User | null;
  /** The real-time client reports "connected". */
  connected: boolean;
}

export interface WorkspaceState {
  tenants: Tenant[];
  currentId: string;
  /** Always empty for the personal workspace. */
  currentName: string;
}

export interface ChannelListState {
  channels: Channel[];
  /** The server's list for the current workspace has arrived. */
  confirmed: boolean;
}

/** Selections and panes of the root. */
export interface ViewState {
  tab: Tab;
  selectedChannelId: string | null;
  /** Message id to open the conversation at. */
  jumpTarget: string | null;
  settingsCategory: string;
  settingsDetailOpen: boolean;
  ownProfileOpen: boolean;
  selectedContact: User | null;
  openChatSelection: OpenChatSelection | null;
  narrow: boolean;
  newConversation: { open: boolean; mode: string | null };
  meetingScreenOpen: boolean;
  callScreenFlag: boolean;
  sidebarWidth: number;
}

export interface ToastItem {
  /** An item with the same id replaces the earlier one. */
  id: string;
  title: string;
  body?: string;
  onOpen?: () => void;
}

export interface ToastState {
  items: ToastItem[];
}

export interface UpdateInfo {
  version: string;
  updateMessage?: string;
  updateUrl?: string;
}

export interface UpdateState {
  forced: UpdateInfo | null;
  optional: UpdateInfo | null;
  /** Drives the update banners of the sidebar and the settings. */
  available: { version: string } | null;
  /** The self-update extension found an installable package at the last check. */
  installable: boolean;
  installing: boolean;
  /** 0 to 1. */
  progress: number;
}

export interface AppStores {
  session: Store<SessionState>;
  workspace: Store<WorkspaceState>;
  channels: Store<ChannelListState>;
  view: Store<ViewState>;
  toasts: Store<ToastState>;
  update: Store<UpdateState>;
}

/**
 * What later areas plug in. Each defaults to doing nothing, so the shell
 * runs before those areas exist; boot hands in the real ones.
 */
export interface Seams {
  /** Finishes or aborts sends a previous run left unfinished. */
  restorePendingSends(abortMultipart: (ref: { filePath: string; uploadId: string }) => Promise<void>): Promise<void>;
  handleCallEvent(push: PushFrame): void;
  /** The call controller's state is not "idle". */
  callActive(): boolean;
  /** Places a call to `peer` (the profile panel's or the chat header's confirmed call button). */
  startCall(peer: CallPeer, video: boolean): void;
  joinMeeting(meetingId: string, code: string | undefined, myId: string): void;
  resetOpenChat(): void;
  /** Starts the open-chat push fan-out; called once per page. */
  startOpenChatFanOut(): void;
  setOpenChatPendingRoom(roomId: string): void;
  setOpenChatPendingRequests(open: boolean): void;
  refreshIceServers(): Promise<void>;
  /** The send pipeline reports a message it sent (subscribe; answers the unsubscribe). */
  onMessageSent(listener: (channelId: string, message: Message) => void): () => void;
  /** A pushed message of the user's ends the held send that carries its client id, if any. */
  completeSendFromPush(message: Message): void;
}

export interface AppContext {
  services: Services;
  stores: AppStores;
  seams: Seams;
}

export const SIDEBAR_DEFAULT_WIDTH = 320;

export function initialViewState(windowWidth: number, sidebarWidth: number = SIDEBAR_DEFAULT_WIDTH): ViewState {
  return {
    tab: "chats",
    selectedChannelId: null,
    jumpTarget: null,
    settingsCategory: "general",
    settingsDetailOpen: false,
    ownProfileOpen: false,
    selectedContact: null,
    openChatSelection: null,
    narrow: windowWidth < NARROW_LAYOUT_WIDTH,
    newConversation: { open: false, mode: null },
    meetingScreenOpen: false,
    callScreenFlag: false,
    sidebarWidth,
  };
}

export const noSeams: Seams = {
  restorePendingSends: () => Promise.resolve(),
  handleCallEvent: () => {},
  callActive: () => false,
  startCall: () => {},
  joinMeeting: () => {},
  resetOpenChat: () => {},
  startOpenChatFanOut: () => {},
  setOpenChatPendingRoom: () => {},
  setOpenChatPendingRequests: () => {},
  refreshIceServers: () => Promise.resolve(),
  onMessageSent: () => () => {},
  completeSendFromPush: () => {},
};

export interface AppContextOptions {
  seams?: Partial<Seams>;
  user?: User | null;
  /** The stored workspace (`halvoren_last_tenant` and its name), read by the caller. */
  workspace?: { id: string; name: string };
  windowWidth?: number;
  sidebarWidth?: number;
  /** The cached workspaces and channels, when the boot read them before the first render. */
  cached?: { tenants: Tenant[]; channels: Channel[] };
}

export function createAppContext(services: Services, options: AppContextOptions = {}): AppContext {
  const workspaceId = options.workspace?.id ?? PERSONAL_TENANT_ID;
  return {
    services,
    seams: { ...noSeams, ...options.seams },
    stores: {
      session: createStore<SessionState>({ user: options.user ?? null, connected: false }),
      workspace: createStore<WorkspaceState>({
        tenants: options.cached?.tenants ?? [],
        currentId: workspaceId,
        currentName: workspaceId === PERSONAL_TENANT_ID ? "" : (options.workspace?.name ?? ""),
      }),
      channels: createStore<ChannelListState>({ channels: options.cached?.channels ?? [], confirmed: false }),
      view: createStore<ViewState>(initialViewState(options.windowWidth ?? 1024, options.sidebarWidth)),
      toasts: createStore<ToastState>({ items: [] }),
      update: createStore<UpdateState>({
        forced: null,
        optional: null,
        available: null,
        installable: false,
        installing: false,
        progress: 0,
      }),
    },
  };
}

/**
 * The channel that counts as open for unread counting and notifications:
 * the selected one, only in the chats tab and while the own profile is closed.
 */
export function effectiveOpenChannelId(view: ViewState): string | null {
  return view.tab === "chats" && !view.ownProfileOpen ? view.selectedChannelId : null;
}

/** The open-chat room shown on screen, under the same rule. */
export function effectiveOpenChatRoomId(view: ViewState): string | null {
  if (view.tab !== "openchat" || view.ownProfileOpen) return null;
  const selection = view.openChatSelection;
  return selection !== null && selection.kind !== "preview" ? selection.id : null;
}

const AppReactContext = createContext<AppContext | null>(null);
export const AppContextProvider = AppReactContext.Provider;

export function useApp(): AppContext {
  const app = useContext(AppReactContext);
  if (app === null) throw new Error("useApp outside the app's provider");
  return app;
}
