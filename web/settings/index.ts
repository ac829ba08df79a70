// Settings, account and safety: what other areas may use.
export { SettingsPanel, type SettingsPanelProps, type SettingsCategoryId } from "./SettingsPanel";
export { Profile as OwnProfile, type ProfileProps } from "./profile/Profile";
export { ReportModal, type ReportModalProps } from "./safety/ReportModal";
export { openExternal } from "./openExternal";
