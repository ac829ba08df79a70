/// <reference types="vite/client" />

/** The server profile this build was configured for. */
declare const __HALVOREN_PROFILE__: "local" | "vpn" | "dev" | "production";
