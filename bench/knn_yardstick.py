#!/usr/bin/python3
# What a user would run instead of `tesselo-cli knn`: scikit-learn's brute-force k-nearest
# neighbours on the Fashion-MNIST downloads, read with gzip and NumPy, the same test
# against train at k = 10, with the accuracy of the vote. Prints its own time and accuracy.
import gzip
import sys
import time

import numpy as np
from sklearn.neighbors import KNeighborsClassifier

DOWNLOADS = "/usr/share/datasets/fashion-mnist/"


def images(name):
    with gzip.open(DOWNLOADS + name) as f:
        return np.frombuffer(f.read(), np.uint8, offset=16).reshape(-1, 784)


def labels(name):
    with gzip.open(DOWNLOADS + name) as f:
        return np.frombuffer(f.read(), np.uint8, offset=8)


start = time.monotonic()
train, test = images("train-images-idx3-ubyte.gz"), images("t10k-images-idx3-ubyte.gz")
train_labels, test_labels = labels("train-labels-idx1-ubyte.gz"), labels("t10k-labels-idx1-ubyte.gz")
count = int(sys.argv[1]) if len(sys.argv) > 1 else len(test)
model = KNeighborsClassifier(n_neighbors=10, algorithm="brute", n_jobs=2)
model.fit(train.astype(np.float32), train_labels)
predicted = model.predict(test[:count].astype(np.float32))
accuracy = float((predicted == test_labels[:count]).mean())
print(f"scikit-learn brute-force k-NN, {count} test images: {time.monotonic() - start:.2f} s, "
      f"accuracy {accuracy:.4f}")
