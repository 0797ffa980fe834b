// Records the pages receive from the native side or send to it.

export interface AuthStatus {
  authenticated: boolean;
  email: string | null;
  displayName: string | null;
}

export type AuthEvent =
  | { type: 'changed'; status: AuthStatus }
  | { type: 'error'; message: string };

/** A clickable rectangle of the pet page, CSS px relative to the viewport. */
export interface PetHitRegionRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface PetPreferences {
  petId: string;
  scale: number;
}

export interface CaseFingerprint {
  key: string;
  fingerprint: string;
}

export interface CaseSyncSummary {
  cases: CaseFingerprint[];
  caseCount: number;
  limitReached: boolean;
}

export interface PublicCaseLookup {
  ok: boolean;
  receiptNumber: string;
  statusText: string | null;
  statusTextZh: string | null;
  statusDetail: string | null;
  statusDetailZh: string | null;
  statusCode: string | null;
  checkedAt: string | null;
}

export interface AssistantChatMessage {
  id: string;
  role: 'user' | 'assistant';
  text: string;
  createdAt: string | null;
}

export interface AssistantChatThread {
  threadId: string;
  title: string;
  messages: AssistantChatMessage[];
}

export interface AssistantChatReply {
  threadId: string;
  userMessage: AssistantChatMessage;
  assistantMessage: AssistantChatMessage;
}
