// Session set-up and push dispatch of the signed-in root.
export { startSession } from "./startSession";
export { syncUserSettings } from "./userSettings";
export { ensureDeviceRegistered } from "./deviceRegistration";
export { dispatchPush } from "./pushDispatch";
export { runConnectedSteps } from "./connectedSteps";
export { abortMultipartFor, type MultipartUploadRef } from "./abortMultipart";
export {
  CHANNELS_CHANGED_EVENT,
  CONTACTS_CHANGED_EVENT,
  USER_SETTINGS_CHANGED_EVENT,
  dispatchPageEvent,
} from "./pageEvents";
export { storeUserJson } from "./userRecord";
