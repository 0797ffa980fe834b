// Plays the clips of the pet's state in a loop. Each frame is drawn by moving
// the sheet's background position on the one element, from a one-shot timer,
// so a frame costs no render of any component.
import { useLayoutEffect, useRef } from 'react';
import { PET_PLAYLISTS, spriteCellPosition, type AnimationClip } from './clips';
import type { PetState } from './petState';
import type { PetProfile } from './roster';

const FALLBACK_SPRITE = '/pet/zodod.webp';

interface Playback {
  clip: number;
  frame: number;
  timer: ReturnType<typeof setTimeout> | undefined;
}

function spriteLabel(pet: PetProfile, state: PetState, clip: AnimationClip): string {
  return `${pet.name} pet state: ${state}; action: ${clip.label}`;
}

export function PetSpritePlayer({ pet, state }: { pet: PetProfile; state: PetState }) {
  const element = useRef<HTMLDivElement>(null);
  const playback = useRef<Playback>({ clip: 0, frame: 0, timer: undefined });
  const petRef = useRef(pet);
  petRef.current = pet;

  useLayoutEffect(() => {
    const sprite = element.current;
    const current = playback.current;
    const playlist = PET_PLAYLISTS[state];
    clearTimeout(current.timer);
    current.clip = 0;
    current.frame = 0;

    const draw = () => {
      const clip = playlist[current.clip];
      if (sprite) {
        sprite.style.backgroundPosition = spriteCellPosition(clip, current.frame);
        sprite.setAttribute('aria-label', spriteLabel(petRef.current, state, clip));
      }
      current.timer = setTimeout(advance, clip.durations[current.frame]);
    };
    const advance = () => {
      const clip = playlist[current.clip];
      if (current.frame >= clip.frames.length - 1) {
        current.frame = 0;
        current.clip = (current.clip + 1) % playlist.length;
      } else {
        current.frame += 1;
      }
      draw();
    };

    draw();
    return () => {
      clearTimeout(current.timer);
      current.timer = undefined;
    };
  }, [state]);

  // A new pet changes the sheet and the name; the clip and frame go on.
  useLayoutEffect(() => {
    const clip = PET_PLAYLISTS[state][playback.current.clip];
    element.current?.setAttribute('aria-label', spriteLabel(pet, state, clip));
    // A new state relabels the sprite in the effect above.
  }, [pet]);

  return (
    <div
      ref={element}
      className={`pet-sprite pet-sprite--${state}`}
      role="img"
      style={{ backgroundImage: `url("${pet.spritePath || FALLBACK_SPRITE}")` }}
    />
  );
}
