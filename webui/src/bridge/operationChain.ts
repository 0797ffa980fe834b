// A queue of asynchronous operations of one kind: each starts only after the
// one before has settled, whether it succeeded or failed, and each caller gets
// the outcome of its own operation.

export interface OperationChain {
  enqueue<T>(operation: () => Promise<T>): Promise<T>;
}

export function createOperationChain(): OperationChain {
  let tail: Promise<unknown> = Promise.resolve();
  return {
    enqueue<T>(operation: () => Promise<T>): Promise<T> {
      const run = tail.then(operation, operation);
      tail = run.catch(() => undefined);
      return run;
    },
  };
}
