import { memo } from 'react';
import Markdown, { type Components } from 'react-markdown';
import remarkGfm from 'remark-gfm';
import type { AssistantChatMessage } from '../bridge/records';
import { stopLinksWithoutScheme } from './chatLinks';
import { rehypeTableWords } from './tableWords';

const REMARK_PLUGINS = [remarkGfm];
const REHYPE_PLUGINS = [rehypeTableWords];

// Raw HTML in the text stays literal text (react-markdown's default without
// a raw-HTML plugin); link and image addresses pass its default URL rule.
const COMPONENTS: Components = {
  a: ({ node: _node, ...props }) => (
    <a {...props} target="_blank" rel="noopener noreferrer" onClick={stopLinksWithoutScheme} />
  ),
};

function ChatMessageBubbleView({ message }: { message: AssistantChatMessage }) {
  return (
    <article className={`assistant-chat__message assistant-chat__message--${message.role}`}>
      <span className="assistant-chat__label">{message.role === 'user' ? '你' : 'Veltrix'}</span>
      <div className="assistant-chat__markdown">
        <Markdown remarkPlugins={REMARK_PLUGINS} rehypePlugins={REHYPE_PLUGINS} components={COMPONENTS}>
          {message.text}
        </Markdown>
      </div>
    </article>
  );
}

/** One message; drawn again only when its message changes. */
export const ChatMessageBubble = memo(ChatMessageBubbleView);
